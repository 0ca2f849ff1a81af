#include "watchlist/ui/WatchlistWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include "common/TextHelpers.h"
#include "shell/ui/FormBinder.h"
#include "shell/ui/ReportList.h"
#include "shell/ui/TableExport.h"
#include "shell/ui/UiThread.h"
#include "watchlist/WatchFormControls.h"
#include "watchlist/ui/WatchTableModel.h"

namespace kestrova::ui {

using namespace watchform;

namespace {

template <typename W>
W* Named(W* widget, std::string_view name) {
  widget->setObjectName(ToQ(name));
  return widget;
}

QStatusBar* StatusBarWith(QWidget* parent, std::string_view name) {
  auto* bar = new QStatusBar(parent);
  bar->setSizeGripEnabled(false);
  bar->addWidget(Named(new QLabel(bar), name), 1);
  return bar;
}

}  // namespace

WatchlistWindow::WatchlistWindow(Watchlist& watchlist, std::function<void(const std::string& name)> locate,
                                 QWidget* parent)
    : QWidget(parent, Qt::Window), watchlist_(watchlist), locate_(std::move(locate)) {
  setObjectName("WatchlistWindow");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(ToQ(watchlist_.form.Caption(kCaption)));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 4, 4, 0);
  BuildList();
  column->addWidget(listView_, 1);
  auto* groups = new QHBoxLayout;
  groups->addWidget(BuildEditGroup(), 3);
  groups->addWidget(BuildSettingsGroup(), 2);
  column->addLayout(groups);
  column->addWidget(StatusBarWith(this, kStatusBar1));
  column->addWidget(StatusBarWith(this, kStatusBar2));

  binder_ = new FormBinder(watchlist_.form, this);
  captionSubscription_ = watchlist_.form.Subscribe([this](const std::string& name) {
    if (name == kCaption) {
      PostToUi(this, [this] { setWindowTitle(ToQ(watchlist_.form.Caption(kCaption))); });
    }
  });
  ConnectGestures();
  resize(1000, 560);
}

WatchlistWindow::~WatchlistWindow() {
  watchlist_.form.Unsubscribe(captionSubscription_);
  watchlist_.records.Connect().scrollToStock = nullptr;
  // Destroyed with the window: the states are saved, the main button comes
  // back (both once, whoever closes first).
  watchlist_.life.OnDestroy();
}

void WatchlistWindow::BuildList() {
  listView_ = Named(new QTableView(this), kList);
  model_ = new WatchTableModel(watchlist_.list, listView_);
  listView_->setModel(model_);
  SetUpReportList(listView_);
  listView_->setContextMenuPolicy(Qt::CustomContextMenu);
  for (int c = 0; c < watch::kColumnCount; ++c) {
    int width = watch::kColumns[static_cast<std::size_t>(c)].width;
    if (width == 0) {
      listView_->setColumnHidden(c, true);
    } else {
      listView_->setColumnWidth(c, width);
    }
  }
}

QWidget* WatchlistWindow::BuildEditGroup() {
  auto* box = new QGroupBox(ToQ(kGroupEdit), this);
  auto* grid = new QGridLayout(box);
  grid->addWidget(new QLabel(ToQ("股票代码:"), box), 0, 0);
  grid->addWidget(Named(new QLineEdit(box), kCodeEdit), 0, 1);
  grid->addWidget(new QLabel(ToQ("提醒价格:"), box), 1, 0);
  auto* prices = new QHBoxLayout;
  for (std::string_view name : {kAlert1Edit, kAlert2Edit, kAlert3Edit}) {
    prices->addWidget(Named(new QLineEdit(box), name));
  }
  grid->addLayout(prices, 1, 1);
  grid->addWidget(new QLabel(ToQ("备注："), box), 2, 0);
  auto* remark = Named(new QPlainTextEdit(box), kRemarkEdit);
  remark->setMaximumHeight(60);
  grid->addWidget(remark, 2, 1);
  auto* add = Named(new QPushButton(box), kAddButton);
  add->setMinimumHeight(80);
  grid->addWidget(add, 0, 2, 3, 1);
  return box;
}

QWidget* WatchlistWindow::BuildSettingsGroup() {
  auto* box = new QGroupBox(ToQ(kGroupSettings), this);
  auto* grid = new QGridLayout(box);
  grid->addWidget(Named(new QCheckBox(box), kMonitorCheck), 0, 0);
  auto* interval = new QHBoxLayout;
  interval->addWidget(new QLabel(ToQ("更新间隔:"), box));
  auto* minutes = Named(new QLineEdit(box), kIntervalEdit);
  minutes->setMaximumWidth(40);
  interval->addWidget(minutes);
  interval->addWidget(new QLabel(ToQ("分"), box));
  interval->addStretch(1);
  grid->addLayout(interval, 0, 1);
  grid->addWidget(Named(new QCheckBox(box), kSoundCheck), 1, 0);
  grid->addWidget(Named(new QCheckBox(box), kFeishuCheck), 1, 1);
  return box;
}

void WatchlistWindow::ConnectGestures() {
  binder_->OnClicked(kAddButton, [this] { watchlist_.records.AddOrModifyWatch(); });
  binder_->OnClicked(kMonitorCheck, [this] { watchlist_.polling.OnMonitorClicked(); });

  connect(listView_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { selectedRow_ = model_->IdAt(current.isValid() ? current.row() : -1); });
  connect(model_, &WatchTableModel::Synced, this, [this] {
    int row = model_->RowOfId(selectedRow_);
    if (row >= 0 && listView_->currentIndex().row() != row) {
      QSignalBlocker block(listView_->selectionModel());
      listView_->selectRow(row);
    }
  });
  connect(listView_, &QTableView::clicked, this, [this](const QModelIndex& index) {
    selectedRow_ = model_->IdAt(index.row());
    watchlist_.OnRowClicked(selectedRow_);
  });
  connect(listView_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    if (locate_) {
      locate_(watchlist_.records.NameOf(model_->IdAt(index.row())));
    }
  });
  listView_->installEventFilter(this);
  connect(listView_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { watchlist_.records.HeaderClick(column); });
  connect(listView_, &QWidget::customContextMenuRequested, this, &WatchlistWindow::ShowMenu);
  watchlist_.records.Connect().scrollToStock = [this](const std::string& code) {
    PostToUi(this, [this, code] { SelectStock(code); });
  };
}

bool WatchlistWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == listView_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      // The chart follows the row the key moves to; the list then moves its
      // selection as usual, over the rows as the list holds them now.
      model_->SyncNow();
      watchlist_.records.ArrowKey(selectedRow_, key == Qt::Key_Down);
    }
  }
  return QWidget::eventFilter(watched, event);
}

void WatchlistWindow::ShowMenu(const QPoint& at) {
  model_->SyncNow();
  std::optional<WatchRow> selected = watchlist_.list.RowById(SelectedRow());
  if (!selected || selected->Cell(watch::kColSequence).empty()) {
    return;
  }
  // The menu stays open while a round may re-order the rows: it acts on the
  // row picked, found again by its id when an item is chosen.
  const WatchList::RowId id = selected->id;
  QMenu menu(this);
  menu.addAction(ToQ("定位"), this, [this, id] {
    if (locate_) {
      locate_(watchlist_.records.NameOf(id));
    }
  });
  menu.addSeparator();
  QMenu* marks = menu.addMenu(ToQ("标记"));
  for (std::string_view mark : watch::kMarks) {
    marks->addAction(ToQ(mark), this, [this, id, mark] { watchlist_.records.SetMark(id, mark); });
  }
  marks->addSeparator();
  marks->addAction(ToQ("清除标记"), this, [this, id] { watchlist_.records.SetMark(id, ""); });
  menu.addSeparator();
  menu.addAction(ToQ("删除"), this, [this, id] { AskAndDelete(id); });
  menu.addSeparator();
  menu.addAction(ToQ("全部清空"), this, [this] { watchlist_.records.ClearAll(); });
  AddExportAction(&menu, listView_);
  menu.exec(listView_->viewport()->mapToGlobal(at));
}

void WatchlistWindow::AskAndDelete(WatchList::RowId row) {
  QMessageBox question(QMessageBox::Warning, ToQ(WatchRecords::kDeleteQuestionTitle),
                       ToQ(watchlist_.records.DeleteQuestion(row)), QMessageBox::Ok | QMessageBox::Cancel, this);
  if (question.exec() == QMessageBox::Ok) {
    watchlist_.records.DeleteWatch(row);
  }
}

WatchList::RowId WatchlistWindow::SelectedRow() const {
  return selectedRow_;
}

void WatchlistWindow::SelectStock(const std::string& code) {
  model_->SyncNow();
  int row = model_->RowOfCode(code);
  if (row < 0) {
    return;
  }
  selectedRow_ = model_->IdAt(row);
  listView_->selectRow(row);
  listView_->scrollTo(model_->index(row, 0));
}

void WatchlistWindow::closeEvent(QCloseEvent* event) {
  watchlist_.life.OnCanClose();
  event->accept();
}

}  // namespace kestrova::ui
