#include "program/ui/OpenResearchWindows.h"

#include <QCheckBox>
#include <QTableView>
#include <QTimer>

#include "program/Program.h"
#include "shell/MainFormControls.h"
#include "mainwindow/ui/MainWindow.h"
#include "shell/ui/FormBinder.h"

namespace kestrova::ui {

void OpenResearchWindows(MainWindow& mainWindow, Program&) {
  QTableView* view = mainWindow.ListView();
  // Once the first fetch has brought rows (by inserts or by a reset), the
  // start-up steps have all been shown on the window and "日线图" is enabled.
  auto* wait = new QTimer(view);
  QObject::connect(wait, &QTimer::timeout, view, [&mainWindow, view, wait] {
    if (view->model()->rowCount() == 0) {
      return;
    }
    wait->stop();
    wait->deleteLater();
    for (std::string_view name : {mainform::kOpenAiCheck, mainform::kDailyChartCheck}) {
      auto* box = mainWindow.findChild<QCheckBox*>(ToQ(name));
      if (box != nullptr && box->isEnabled() && !box->isChecked()) {
        box->click();
      }
    }
    QModelIndex first = view->model()->index(0, kColName);
    view->setCurrentIndex(first);
    emit view->clicked(first);
  });
  wait->start(200);
}

}  // namespace kestrova::ui
