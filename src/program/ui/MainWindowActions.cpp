#include "program/ui/MainWindowActions.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QTableView>

#include "program/Program.h"
#include "lines/HostsFile.h"
#include "shell/MainFormControls.h"
#include "shell/ui/FormBinder.h"
#include "shell/ui/ScreenPlacement.h"
#include "mainwindow/ui/MainWindow.h"
#include "shell/ui/UiThread.h"
#include "updater/ui/UpdateWindow.h"
#include "program/ui/WatchlistOpener.h"
#include "stlist/ui/StListMenu.h"
#include "mainwindow/ui/StListTableModel.h"
#include "program/ui/RiskBoardOpener.h"
#include "newswindow/ui/NewsWindowView.h"
#include "program/ui/AiWindowOpener.h"
#include "dailychart/ui/DailyChartWindow.h"

namespace kestrova::ui {

namespace {

using namespace mainform;

// Keys of the list: function keys open views, arrow keys move the panel.
class ListKeys final : public QObject {
 public:
  ListKeys(QTableView* view, Program& program) : QObject(view), view_(view), program_(program) {
    view->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != view_ || event->type() != QEvent::KeyPress) {
      return false;
    }
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_F3:
        program_.OpenAiSite();
        return true;
      case Qt::Key_F4:
        program_.OpenFeishuRecord();
        return true;
      case Qt::Key_F5:
        program_.listActions.ImportantAnnouncements(program_.stList.CurrentCode());
        return true;
      case Qt::Key_F6:
        program_.listActions.RestructuringAnnouncements(program_.stList.CurrentCode());
        return true;
      case Qt::Key_Up:
      case Qt::Key_Down:
        // The panel follows the row the key moves to; the list then moves
        // its selection as usual. The view first catches up with a worker's
        // sort, which puts its highlight back on the picked stock, so both
        // move from that stock to the same neighbour.
        static_cast<StListTableModel*>(view_->model())->SyncNow();
        program_.detailPanel.OnArrowKey(static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down);
        return false;
      default:
        return false;
    }
  }

 private:
  QTableView* view_;
  Program& program_;
};

// Radio buttons that start work when the left button is released over them.
class ReleaseWatcher final : public QObject {
 public:
  ReleaseWatcher(QObject* parent, std::function<void()> onRelease) : QObject(parent), onRelease_(std::move(onRelease)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      // Queued, so the click has checked the new line before the fetch
      // builds its address.
      QMetaObject::invokeMethod(this, onRelease_, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  std::function<void()> onRelease_;
};

// The detail panel: a row click shows its stock, a holder's double-click
// opens the holder's page; the research fills start from their buttons.
void ConnectResearch(MainWindow& window, Program& program) {
  FormBinder& binder = window.Binder();
  binder.OnClicked(kLatestReportButton, [&program] { program.dataCenterFills.StartMainIndicatorFill(); });
  binder.OnClicked(kForecastButton, [&program] { program.dataCenterFills.StartForecastFill(); });
  QTableView* view = window.ListView();
  // The code of the row the user sees: the view's row, never an index into
  // a list a worker may have re-ordered meanwhile.
  QObject::connect(view, &QTableView::clicked, view, [&program, view](const QModelIndex& index) {
    auto* model = static_cast<StListTableModel*>(view->model());
    program.detailPanel.OnRowClicked(model->CodeAt(index.row()));
  });
  if (auto* holders = window.findChild<QListWidget*>(ToQ(kHoldersList))) {
    QObject::connect(holders, &QListWidget::itemDoubleClicked, holders, [&program, holders](QListWidgetItem* item) {
      program.detailPanel.OnHolderDoubleClicked(holders->row(item));
    });
  }
}

// The updater asks the window to step aside, to show window 7 and to end
// the program; each on the UI thread.
void ConnectUpdater(MainWindow& window, Program& program) {
  Updater::Hooks& hooks = program.updater.Connect();
  hooks.hideMainWindow = [&window] { PostToUi(&window, [&window] { window.hide(); }); };
  hooks.quit = [] { PostToUi(QCoreApplication::instance(), [] { QCoreApplication::quit(); }); };
  hooks.openUpdateWindow = [&window, &program](const UpdateOffer& offer) {
    PostToUi(&window, [&window, &program, offer] {
      UpdateWindow update(program.services, program.updater, offer, &window);
      update.setWindowModality(Qt::ApplicationModal);
      update.StartDownload();
      update.exec();
      program.updater.Quit();
    });
  };
}

// The "重整监控" page: the watch list, its menu and the monitor's buttons.
void ConnectCourtPage(MainWindow& window, Program& program) {
  FormBinder& binder = window.Binder();
  binder.OnClicked(kCourtStartButton, [&program] { program.StartCourtMonitor(); });
  binder.OnClicked(kCourtStopButton, [&program] { program.court.StopCourtMonitor(); });
  binder.OnClicked(kCourtSiteButton, [&program] { program.court.OpenCourtSite(); });
  binder.OnClicked(kCourtAddButton, [&program] { program.courtList.AddOrModify(); });
  binder.OnClicked(kCourtBatchAddButton, [&program] { program.courtList.BatchAdd(); });
  binder.OnClicked(kCourtClearButton, [&program] { program.courtList.ClearAll(); });
  program.courtList.Connect().selectStock = [&window](const std::string& code) {
    PostToUi(&window, [&window, code] { window.SelectStock(code); });
  };
  if (auto* interval = window.findChild<QLineEdit*>(ToQ(kCourtIntervalEdit))) {
    QObject::connect(interval, &QLineEdit::editingFinished, interval,
                     [&program] { program.court.OnIntervalEditFinished(); });
  }
  auto* list = window.findChild<QListWidget*>(ToQ(kCourtList));
  if (list == nullptr) {
    return;
  }
  // Only the user's own clicks and keys: the model's updates come with
  // signals blocked. A click on the current item changes no row, so both.
  QObject::connect(list, &QListWidget::itemClicked, list,
                   [&program, list](QListWidgetItem* item) { program.courtList.OnItemSelected(list->row(item)); });
  QObject::connect(list, &QListWidget::currentRowChanged, list, [&program](int row) {
    if (row >= 0) {
      program.courtList.OnItemSelected(row);
    }
  });
  QObject::connect(list, &QListWidget::itemDoubleClicked, list, [&program, list](QListWidgetItem* item) {
    program.courtList.OnItemDoubleClicked(list->row(item));
  });
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(list, &QWidget::customContextMenuRequested, list, [&program, list](const QPoint& at) {
    QListWidgetItem* item = list->itemAt(at);
    if (item == nullptr) {
      return;
    }
    program.courtList.SetCurrent(list->row(item));
    QMenu menu(list);
    menu.setObjectName("重整右击");
    menu.addAction(ToQ("复制名称"), [&program] { program.courtList.CopyName(); });
    menu.addSeparator();
    menu.addAction(ToQ("删除"), [&program] { program.courtList.DeleteCurrent(); });
    menu.exec(list->viewport()->mapToGlobal(at));
  });
}

}  // namespace

void ConnectMainWindow(MainWindow& window, Program& program) {
  FormBinder& binder = window.Binder();
  QTableView* view = window.ListView();

  binder.OnClicked(kSpeedTestButton, [&program] { program.speedTest.OnButtonClicked(); });
  binder.OnDoubleClicked(kHostsLabel, [&program] { OpenHostsFile(program.services.platform); });
  binder.OnClicked(kFetchAllButton, [&program] { program.fullFetch.Start(); });
  binder.OnClicked(kDataUpdateButton, [&program] { program.refresh.DataUpdate(); });
  binder.OnClicked(kScanProgressButton, [&program] { program.scans.ScanStProgress(); });
  binder.OnClicked(kScanRestructuringButton, [&program] { program.scans.ScanRestructuring(); });
  binder.OnClicked(kOpenAiSiteButton, [&program] { program.OpenAiSite(); });
  binder.OnClicked(kFeishuRecordButton, [&program] { program.OpenFeishuRecord(); });
  binder.OnClicked(kWebhookTestButton, [&program] { program.TestWebhook(); });
  if (auto* secret = window.findChild<QLineEdit*>(ToQ(kFeishuSecretEdit))) {
    QObject::connect(secret, &QLineEdit::editingFinished, secret, [&program] { program.SaveFeishuSecret(); });
  }
  binder.OnClicked(kStopSoundButton, [&program] { program.notifier.StopSound(); });
  binder.OnClicked(kSoundAlertCheck, [&program] { program.notifier.StopSound(); });

  for (std::string_view radio : {kLineOneRadio, kLineTwoRadio, kLineThreeRadio}) {
    if (auto* button = window.findChild<QRadioButton*>(ToQ(radio))) {
      button->installEventFilter(new ReleaseWatcher(button, [&program] { program.FetchOnWorker(); }));
    }
  }
  for (std::string_view radio : {kSortByEventRadio, kSortByRestructuringRadio, kSortByStTimeRadio,
                                 kSortByProgressRadio, kSortByInflowRadio}) {
    binder.OnClicked(radio, [&program] { program.sorting.DefaultSort(); });
  }
  for (std::string_view box : {kFilterStCheck, kFilterStarStCheck, kFilterNewStCheck, kFilterOldStCheck,
                               kFilterBlacklistCheck, kFilterStarMarketCheck, kFilterGrowthBoardCheck,
                               kOnlyClosedCasesCheck, kOnlyRestructuringCheck, kOnlyFinancialCheck,
                               kOnlyQualifiedOpinionCheck}) {
    binder.OnClicked(box, [&program, box] { program.filters.OnFilterBoxClicked(box); });
  }

  // Sorting by header: the list's own sorting stays off; the core orders rows.
  QObject::connect(view->horizontalHeader(), &QHeaderView::sectionClicked, view,
                   [&program](int column) { program.sorting.HeaderClick(column); });
  new ListKeys(view, program);

  // Quick locate.
  program.filters.Connect().selectStock = [&window](const std::string& code) {
    PostToUi(&window, [&window, code] { window.SelectStock(code); });
  };
  program.fullFetch.Connect().scrollToRow = [&window](int row) {
    PostToUi(&window, [&window, row] { window.ScrollToRow(row); });
  };
  if (auto* combo = window.findChild<QComboBox*>(ToQ(kLocateCombo))) {
    program.filters.Connect().openLocateDropDown = [combo] { PostToUi(combo, [combo] { combo->showPopup(); }); };
    QObject::connect(combo, &QComboBox::editTextChanged, combo, [&program](const QString& text) {
      program.filters.OnLocateTextChanged(text.toStdString());
    });
    QObject::connect(combo, &QComboBox::activated, combo,
                     [&program](int index) { program.filters.OnLocateItemPicked(index); });
  }
  binder.OnClicked(kQuickLocateButton, [&program] { program.filters.QuickLocate(); });
  if (auto* locateEdit = window.findChild<QLineEdit*>(ToQ(kLocateNameEdit))) {
    QObject::connect(locateEdit, &QLineEdit::returnPressed, locateEdit, [&program] { program.filters.QuickLocate(); });
  }

  // Window 4 exists (hidden) from the start; the button shows it.
  auto* news = new NewsWindowView(program.newsWindow, &window);
  KeepOnScreen(news);
  news->hide();
  binder.OnClicked(kNewsWindowButton, [&program] { program.newsWindow.OpenFromMainButton(); });

  ConnectCourtPage(window, program);
  ConnectResearch(window, program);
  ConnectUpdater(window, program);
  WatchlistOpener* watchlist = ConnectWatchlist(window, program);

  // The list's menu and the board buttons; the risk board's box.
  ConnectListActions(window.ListView(), binder, program.stList, program.listActions, program.filters);
  ConnectRiskBoardBox(window, program);
  ConnectAnnualSeasonButton(window, program);
  program.listActions.Connect().addToWatchlist = [watchlist](const std::string& code) {
    watchlist->AddFromStList(code);
  };

  // Windows 2 and 3; the detail panel's click shows a stock in them.
  ConnectAiWindow(window, program);
  ConnectDailyChart(window, binder, program.dailyChart);
}

}  // namespace kestrova::ui
