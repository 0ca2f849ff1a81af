#include "riskboard/ui/AnnualSeasonWindow.h"

#include <QBrush>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QVBoxLayout>

#include "shell/ui/FormBinder.h"
#include "shell/ui/TableExport.h"
#include "shell/ui/UiThread.h"

namespace kestrova::ui {

namespace {

constexpr QSize kAnnualSeasonWindowSize{1100, 560};
constexpr int kReasonColumnWidth = 420;

}  // namespace

AnnualSeasonWindow::AnnualSeasonWindow(AnnualSeason& season, QWidget* parent)
    : QWidget(parent, Qt::Window), season_(season) {
  setObjectName("windowAnnualSeason");
  setWindowTitle(ToQ(kAnnualSeasonTitle));
  resize(kAnnualSeasonWindowSize);
  auto* column = new QVBoxLayout(this);
  status_ = new QLabel(this);
  status_->setObjectName("annualSeasonStatus");
  column->addWidget(status_);
  grid_ = new QTableWidget(0, static_cast<int>(kAnnualSeasonColumns), this);
  grid_->setObjectName("annualSeasonGrid");
  grid_->verticalHeader()->hide();
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  QStringList titles;
  for (const char* title : AnnualSeasonTitles()) {
    titles << QString::fromUtf8(title);
  }
  grid_->setHorizontalHeaderLabels(titles);
  grid_->horizontalHeader()->setStretchLastSection(true);
  column->addWidget(grid_, 1);
  auto* caveat = new QLabel(QString::fromUtf8(kAnnualSeasonCaveat), this);
  caveat->setObjectName("annualSeasonCaveat");
  column->addWidget(caveat);

  connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int) {
    if (row >= 0 && row < static_cast<int>(shown_.lines.size())) {
      season_.OnRowClicked(shown_.lines[static_cast<std::size_t>(row)]);
    }
  });
  connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu* menu = BuildGridMenu();
    menu->exec(grid_->viewport()->mapToGlobal(at));
    delete menu;
  });
  subscription_ = season_.Observers().Subscribe(
      [this](const AnnualSeason::Changed&) { PostToUi(this, [this] { ShowState(); }); });
  ShowState();
  season_.Load();
}

AnnualSeasonWindow::~AnnualSeasonWindow() {
  season_.Observers().Unsubscribe(subscription_);
}

QMenu* AnnualSeasonWindow::BuildGridMenu() {
  auto* menu = new QMenu(this);
  AddExportAction(menu, grid_);
  return menu;
}

void AnnualSeasonWindow::ShowState() {
  shown_ = season_.State();
  const QString period = ToQ(shown_.period.empty() ? std::string("--") : shown_.period.substr(0, 4) + "年报");
  status_->setText(shown_.loading  ? QString::fromUtf8("加载中…")
                   : shown_.failed ? QString::fromUtf8("数据服务未回应，显示上次结果") + "  " + period
                                   : period);
  grid_->setRowCount(static_cast<int>(shown_.lines.size()));
  for (int r = 0; r < static_cast<int>(shown_.lines.size()); ++r) {
    const AnnualSeasonLine& line = shown_.lines[static_cast<std::size_t>(r)];
    for (int c = 0; c < static_cast<int>(kAnnualSeasonColumns); ++c) {
      auto* item = new QTableWidgetItem(ToQ(line.cells[static_cast<std::size_t>(c)]));
      if (c == 3 && line.postponed) {
        item->setForeground(QBrush(Qt::red));
      }
      grid_->setItem(r, c, item);
    }
  }
  grid_->resizeColumnsToContents();
  grid_->setColumnWidth(static_cast<int>(kAnnualSeasonColumns) - 1,
                        std::max(grid_->columnWidth(static_cast<int>(kAnnualSeasonColumns) - 1), kReasonColumnWidth));
}

}  // namespace kestrova::ui
