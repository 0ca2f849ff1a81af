#include "aiwindow/ui/RowClickToResearch.h"

#include <QCheckBox>
#include <QTableView>
#include <QTimer>

#include "Program.h"
#include "mainwindow/MainFormControls.h"
#include "mainwindow/ui/MainWindow.h"
#include "shell/ui/FormBinder.h"
#include "stlist/ui/StListTableModel.h"

namespace kestrova::ui {

void ConnectRowClickToResearchWindows(MainWindow& mainWindow, Program& program) {
  QTableView* view = mainWindow.ListView();
  QObject::connect(view, &QTableView::clicked, view, [view, &program](const QModelIndex& index) {
    // The view may lag the list by a sync; the clicked stock is found again.
    auto* model = qobject_cast<StListTableModel*>(view->model());
    int row = model != nullptr ? program.stList.FindRowByCode(model->CodeAt(index.row())) : -1;
    if (row < 0) {
      return;
    }
    program.dailyChart.ShowDailyChart(program.stList, row);
    program.ai.ShowAiInterpretation(row);
  });
}

void OpenResearchWindows(MainWindow& mainWindow, Program&) {
  for (std::string_view name : {mainform::kOpenAiCheck, mainform::kDailyChartCheck}) {
    auto* box = mainWindow.findChild<QCheckBox*>(ToQ(name));
    if (box != nullptr && box->isEnabled() && !box->isChecked()) {
      box->click();
    }
  }
  QTableView* view = mainWindow.ListView();
  auto clickFirstRow = [view] {
    QModelIndex first = view->model()->index(0, kColName);
    view->setCurrentIndex(first);
    emit view->clicked(first);
  };
  // The first fetch fills the list by inserts or by a reset; either way the
  // click waits for a first row.
  auto* wait = new QTimer(view);
  QObject::connect(wait, &QTimer::timeout, view, [view, wait, clickFirstRow] {
    if (view->model()->rowCount() > 0) {
      wait->deleteLater();
      wait->stop();
      clickFirstRow();
    }
  });
  wait->start(200);
}

}  // namespace kestrova::ui
