#include "program/ui/RiskBoardOpener.h"

#include <QCheckBox>
#include <QPointer>

#include <memory>

#include "program/Program.h"
#include "shell/MainFormControls.h"
#include "mainwindow/ui/MainWindow.h"
#include "riskboard/ui/AnnualSeasonWindow.h"
#include "riskboard/ui/RiskBoardWindow.h"
#include "shell/ui/FormBinder.h"
#include "shell/ui/ScreenPlacement.h"

namespace kestrova::ui {

namespace {

// Holds the open board, if any, for the main window's life.
class RiskBoardHolder final : public QObject {
 public:
  RiskBoardHolder(MainWindow& window, Program& program) : QObject(&window), window_(window), program_(program) {}

  void OnBoxClicked() {
    if (program_.mainForm.Checked(mainform::kRiskBoardCheck)) {
      Open();
    } else if (board_) {
      delete board_.data();
    }
  }

 private:
  void Open() {
    if (board_) {
      board_->raise();
      board_->activateWindow();
      return;
    }
    program_.riskBoard.Open();
    board_ = new RiskBoardWindow(program_.riskBoard, &window_);
    board_->setAttribute(Qt::WA_DeleteOnClose);
    KeepOnScreen(board_);
    connect(board_, &QObject::destroyed, this,
            [this] { program_.mainForm.SetChecked(mainform::kRiskBoardCheck, false); });
    board_->show();
  }

  MainWindow& window_;
  Program& program_;
  QPointer<RiskBoardWindow> board_;
};

}  // namespace

void ConnectRiskBoardBox(MainWindow& window, Program& program) {
  auto* holder = new RiskBoardHolder(window, program);
  window.Binder().OnClicked(mainform::kRiskBoardCheck, [holder] { holder->OnBoxClicked(); });
}

void OpenRiskBoard(MainWindow& window) {
  auto* box = window.findChild<QCheckBox*>(ToQ(mainform::kRiskBoardCheck));
  if (box != nullptr && !box->isChecked()) {
    box->click();
  }
}

void ConnectAnnualSeasonButton(MainWindow& window, Program& program) {
  auto open = std::make_shared<QPointer<AnnualSeasonWindow>>();
  window.Binder().OnClicked(mainform::kAnnualSeasonButton, [&window, &program, open] {
    if (*open) {
      (*open)->raise();
      (*open)->activateWindow();
      return;
    }
    *open = new AnnualSeasonWindow(program.annualSeason, &window);
    (*open)->setAttribute(Qt::WA_DeleteOnClose);
    KeepOnScreen(*open);
    (*open)->show();
  });
}

}  // namespace kestrova::ui
