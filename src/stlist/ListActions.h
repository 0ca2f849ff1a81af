#pragma once
// What the user does with one stock of the ST list besides looking at it:
// copy a cell, open the stock's pages and its announcement PDFs, open the
// board pages, and reach the per-stock features of the other windows. Every
// action names its stock by code and finds the row again when it runs, since
// a worker may have re-ordered the list while the menu was open.
#include <functional>
#include <string>
#include <string_view>

#include "shell/Services.h"
#include "stlist/StList.h"
#include "stlist/StockPages.h"

namespace kestrova {

// The "复制" items: the menu text and the column each copies.
struct ListCopyItem {
  std::string_view text;
  int column;
};
inline constexpr ListCopyItem kListCopyItems[] = {
    {"股票代码", kColCode},    {"股票名称", kColName},     {"公司名称", kColCompanyName}, {"ST原因", kColStReasons},
    {"业绩信息", kColResults}, {"行业背景", kColIndustry}, {"股东人数", kColHolderCount},
};

// The announcement PDF items: the cell and the member of it that holds the
// announcement's art code.
struct ListPdfItem {
  std::string_view text;
  int column;
  int member;
};
inline constexpr ListPdfItem kListPdfItems[] = {
    {"打开事件驱动公告", kColEventDriven, 4},   {"打开ST进展公告", kColStProgress, 3},
    {"打开重整进展公告", kColRestructuring, 3}, {"打开被ST的公告", kColStTime, 3},
    {"打开.立案与处罚.公告", kColPenalties, 4},
};

class ListActions {
 public:
  // The per-stock features of other windows, each given the stock's code.
  struct Hooks {
    std::function<void(const std::string& code)> deepAnalysisPrompt;          // 深度信息整理
    std::function<void(const std::string& code)> importantAnnouncements;      // [查看重要公告]
    std::function<void(const std::string& code)> allAnnouncements;            // 查看该股所有公告
    std::function<void(const std::string& code)> restructuringAnnouncements;  // 该股(预)重整所有公告
    std::function<void(const std::string& code)> addToCourtWatch;             // 加入到重整监控
    std::function<void(const std::string& code)> addToWatchlist;              // 加入到自选
  };

  ListActions(Services& services, StList& list) : services_(services), list_(list) {}

  Hooks& Connect() { return hooks_; }

  // Copies a column of the stock's row as text. The company name (column 7)
  // is copied only when it is not empty.
  void CopyCell(std::string_view code, int column);
  // Opens the page(s) of one menu item, first page first.
  void OpenPage(std::string_view code, StockPage page);
  // "一键打开所有": thirteen pages, a short pause between two.
  void OpenAll(std::string_view code);
  // Opens the PDF of the announcement whose art code is member `member` of
  // the stock's cell in `column`; a cell with fewer members opens nothing.
  void OpenCellPdf(std::string_view code, int column, int member);

  // The board buttons and the "摘帽板块" box.
  void OpenStBoard();
  void OpenStMoneyFlow();
  void OpenDelistedBoard();

  // The other windows' features; nothing happens while a hook is unset.
  void DeepAnalysisPrompt(std::string_view code) { Run(hooks_.deepAnalysisPrompt, code); }
  void ImportantAnnouncements(std::string_view code) { Run(hooks_.importantAnnouncements, code); }
  void AllAnnouncements(std::string_view code) { Run(hooks_.allAnnouncements, code); }
  void RestructuringAnnouncements(std::string_view code) { Run(hooks_.restructuringAnnouncements, code); }
  void AddToCourtWatch(std::string_view code) { Run(hooks_.addToCourtWatch, code); }
  void AddToWatchlist(std::string_view code) { Run(hooks_.addToWatchlist, code); }

 private:
  void Run(const std::function<void(const std::string&)>& hook, std::string_view code);
  void OpenAddresses(const std::vector<std::string>& addresses);

  Services& services_;
  StList& list_;
  Hooks hooks_;
};

}  // namespace kestrova
