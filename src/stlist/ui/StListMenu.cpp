#include "stlist/ui/StListMenu.h"

#include <QMenu>
#include <QTableView>

#include "shell/MainFormControls.h"
#include "shell/ui/FormBinder.h"
#include "shell/ui/TableExport.h"

namespace kestrova::ui {

namespace {

struct PageItem {
  const char* text;
  StockPage page;
};

constexpr PageItem kFundamentalItems[] = {
    {"操盘必读", StockPage::TradingEssentials}, {"业绩报表", StockPage::ResultsReport},
    {"公司概况", StockPage::CompanyProfile},    {"主营分析", StockPage::MainBusiness},
    {"概念题材", StockPage::Concepts},          {"公司大事", StockPage::CompanyEvents},
    {"财务分析", StockPage::Finance},           {"股东研究", StockPage::Holders},
    {"股票质押", StockPage::SharePledge},
};

constexpr PageItem kCommunityItems[] = {
    {"东财贴吧", StockPage::Forum},
    {"问董秘", StockPage::AskSecretary},
    {"司法法拍", StockPage::AuctionSearch},
    {"网络搜索", StockPage::NewsSearch},
};

}  // namespace

QMenu* BuildStListMenu(QWidget* parent, ListActions& actions, ListFilters& filters, const std::string& code) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(ToQ("右击"));

  menu->addAction(ToQ("个股走势"), [&actions, code] { actions.OpenPage(code, StockPage::Quote); });

  QMenu* copy = menu->addMenu(ToQ("复制"));
  for (const ListCopyItem& item : kListCopyItems) {
    copy->addAction(ToQ(item.text), [&actions, code, column = item.column] { actions.CopyCell(code, column); });
  }
  menu->addSeparator();

  QMenu* deep = menu->addMenu(ToQ("深入分析"));
  deep->addAction(ToQ("深度信息整理"), [&actions, code] { actions.DeepAnalysisPrompt(code); });
  deep->addAction(ToQ("人气排名"), [&actions, code] { actions.OpenPage(code, StockPage::Popularity); });
  QMenu* fundamentals = deep->addMenu(ToQ("公司基本面"));
  for (const PageItem& item : kFundamentalItems) {
    fundamentals->addAction(ToQ(item.text), [&actions, code, page = item.page] { actions.OpenPage(code, page); });
  }
  for (const PageItem& item : kCommunityItems) {
    deep->addAction(ToQ(item.text), [&actions, code, page = item.page] { actions.OpenPage(code, page); });
  }
  deep->addAction(ToQ("一键打开所有"), [&actions, code] { actions.OpenAll(code); });
  menu->addSeparator();

  for (const ListPdfItem& item : kListPdfItems) {
    menu->addAction(ToQ(item.text), [&actions, code, item] { actions.OpenCellPdf(code, item.column, item.member); });
  }
  menu->addSeparator();

  menu->addAction(ToQ("[查看重要公告] &F5"), [&actions, code] { actions.ImportantAnnouncements(code); });
  menu->addAction(ToQ("查看该股所有公告"), [&actions, code] { actions.AllAnnouncements(code); });
  menu->addAction(ToQ("该股(预)重整所有公告 &F6"), [&actions, code] { actions.RestructuringAnnouncements(code); });
  menu->addSeparator();

  menu->addAction(ToQ("加入到重整监控"), [&actions, code] { actions.AddToCourtWatch(code); });
  menu->addSeparator();

  menu->addAction(ToQ("加入黑名单"), [&filters, code] { filters.AddToBlacklist(code); });
  menu->addAction(ToQ("加入到自选"), [&actions, code] { actions.AddToWatchlist(code); });
  return menu;
}

void ConnectListActions(QTableView* view, FormBinder& mainBinder, const StList& list, ListActions& actions,
                        ListFilters& filters) {
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(view, &QWidget::customContextMenuRequested, view, [view, &list, &actions, &filters](const QPoint& at) {
    // No menu without a selected row (its column 0 holds the row number).
    std::string code = list.CurrentCode();
    std::optional<StRow> row = list.RowByCode(code);
    if (!row || row->cells[kColSequence].empty()) {
      return;
    }
    QMenu* menu = BuildStListMenu(view, actions, filters, code);
    AddExportAction(menu, view);
    menu->exec(view->viewport()->mapToGlobal(at));
    delete menu;
  });

  mainBinder.OnClicked(mainform::kStBoardButton, [&actions] { actions.OpenStBoard(); });
  mainBinder.OnClicked(mainform::kStMoneyFlowButton, [&actions] { actions.OpenStMoneyFlow(); });
  mainBinder.OnClicked(mainform::kDelistedBoardCheck, [&actions] { actions.OpenDelistedBoard(); });
}

}  // namespace kestrova::ui
