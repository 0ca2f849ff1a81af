// The ST list's actions through a recording desktop: every page address for
// codes of each market (both prefix rules), open-all, copies, announcement
// PDFs, and addresses refused for a "code" that is not six digits.
#include <gtest/gtest.h>

#include "stlist/ListActions.h"
#include "support/TestServices.h"

namespace kestrova {
namespace {

class ListActionsTest : public ::testing::Test, public test::TestServices {
 protected:
  ListActionsTest() : actions(services, list) {}

  void AddStock(const std::string& code, const std::string& name, const std::string& company) {
    StRow row;
    row.cells[kColSequence] = std::to_string(list.RowCount() + 1);
    row.cells[kColCode] = code;
    row.cells[kColName] = name;
    row.cells[kColCompanyName] = company;
    list.AppendRow(row);
  }

  std::vector<std::string> Open(const std::string& code, StockPage page) {
    std::size_t before = platform.Opened().size();
    actions.OpenPage(code, page);
    std::vector<std::string> opened = platform.Opened();
    return {opened.begin() + static_cast<long>(before), opened.end()};
  }

  StList list;
  ListActions actions;
};

constexpr char kF10[] = "https://emweb.securities.eastmoney.com/pc_hsf10/pages/index.html?type=web&code=";

TEST_F(ListActionsTest, EveryPageAddressForEachMarket) {
  struct Case {
    const char* code;
    const char* ruleA;  // 操盘必读, 公司概况, 主营分析, 概念题材
    const char* ruleB;  // 股东研究, 财务分析, 公司大事
    const char* quote;  // rule B in lower case
  };
  const Case cases[] = {
      {"000001", "SZ", "SZ", "sz"}, {"300001", "SZ", "SZ", "sz"}, {"600001", "SH", "SH", "sh"},
      {"688001", "SH", "SH", "sh"}, {"830001", "SH", "SZ", "sz"}, {"920001", "SH", "SZ", "sz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string code = c.code;
    AddStock(code, "*ST测试", "测试股份有限公司");
    auto f10 = [&](const char* prefix, const char* tab) {
      return std::vector<std::string>{kF10 + std::string(prefix) + code + "&color=b#/" + tab};
    };
    EXPECT_EQ(Open(code, StockPage::Quote),
              std::vector<std::string>{"http://quote.eastmoney.com/" + std::string(c.quote) + code + ".html"});
    EXPECT_EQ(Open(code, StockPage::TradingEssentials), f10(c.ruleA, "cpbd"));
    EXPECT_EQ(Open(code, StockPage::CompanyProfile), f10(c.ruleA, "gsgk"));
    EXPECT_EQ(Open(code, StockPage::MainBusiness), f10(c.ruleA, "jyfx"));
    EXPECT_EQ(Open(code, StockPage::Concepts), f10(c.ruleA, "hxtc"));
    EXPECT_EQ(Open(code, StockPage::Holders), f10(c.ruleB, "gdyj"));
    EXPECT_EQ(Open(code, StockPage::Finance), f10(c.ruleB, "cwfx"));
    EXPECT_EQ(Open(code, StockPage::CompanyEvents), f10(c.ruleB, "gsds"));
    EXPECT_EQ(Open(code, StockPage::ResultsReport),
              std::vector<std::string>{"https://emweb.securities.eastmoney.com/emdatacenter/profit/report?code=" + code +
                                       "&color=w&reporttype=1&from=f10"});
    EXPECT_EQ(Open(code, StockPage::SharePledge),
              std::vector<std::string>{"https://data.eastmoney.com/gpzy/detail/" + code + ".html"});
    EXPECT_EQ(Open(code, StockPage::Forum), std::vector<std::string>{"http://guba.eastmoney.com/list," + code + ".html"});
    EXPECT_EQ(Open(code, StockPage::AskSecretary),
              std::vector<std::string>{"https://mguba.eastmoney.com/list?code=" + code + "&isinbrowser=0&appfenxiang=1"});
    EXPECT_EQ(Open(code, StockPage::Popularity),
              std::vector<std::string>{"https://guba.eastmoney.com/rank/stock?code=" + code});
    // Site A by the short name, site B by the code.
    EXPECT_EQ(Open(code, StockPage::AuctionSearch),
              (std::vector<std::string>{
                  "https://sf.taobao.com/item_list.htm?_input_charset=utf-8&q=*ST%E6%B5%8B%E8%AF%95"
                  "&spm=a213w.3064813.search_index_input.1&keywordSource=5",
                  "https://auction.jd.com/?publishSource=0&projectType=&searchParam=" + code + "&enc=utf-8"}));
    EXPECT_EQ(Open(code, StockPage::NewsSearch),
              (std::vector<std::string>{
                  "https://www.baidu.com/s?tn=news&rtt=1&bsst=1&ie=utf8&wd="
                  "%E6%B5%8B%E8%AF%95%E8%82%A1%E4%BB%BD%E6%9C%89%E9%99%90%E5%85%AC%E5%8F%B8",
                  "https://www.sogou.com/sogou?query="
                  "%E6%B5%8B%E8%AF%95%E8%82%A1%E4%BB%BD%E6%9C%89%E9%99%90%E5%85%AC%E5%8F%B8"
                  "&ie=utf8&p=40230447&interation=1728053249&interV=&pid=sogou-wsse-3ba7e9d2c4f1a806"}));
  }
}

TEST_F(ListActionsTest, ANameCannotChangeTheAddressAndABadCodeOpensNothing) {
  AddStock("600001", "A&B=C #x", "");
  std::vector<std::string> opened = Open("600001", StockPage::AuctionSearch);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_NE(opened[0].find("q=A%26B%3DC+%23x&spm="), std::string::npos) << opened[0];

  for (const char* bad : {"60000", "6000011", "60000a", "../../x"}) {
    AddStock(bad, "坏代码", "坏代码公司");
    EXPECT_TRUE(Open(bad, StockPage::Quote).empty()) << bad;
    EXPECT_TRUE(Open(bad, StockPage::NewsSearch).empty()) << bad;
  }
  EXPECT_TRUE(Open("999999", StockPage::Quote).empty()) << "a stock no longer in the list";
}

TEST_F(ListActionsTest, OpenAllOpensThirteenPagesInOrderWithPauses) {
  AddStock("920001", "*ST北", "北京某公司");
  actions.OpenAll("920001");
  std::vector<std::string> opened = platform.Opened();
  ASSERT_EQ(opened.size(), 13u);
  const std::string code = "920001";
  const std::vector<std::string> starts = {
      kF10 + std::string("SH") + code + "&color=b#/gsgk",
      kF10 + std::string("SH") + code + "&color=b#/cpbd",
      kF10 + std::string("SZ") + code + "&color=b#/gsds",
      "https://emweb.securities.eastmoney.com/emdatacenter/profit/report?code=" + code,
      kF10 + std::string("SZ") + code + "&color=b#/cwfx",
      kF10 + std::string("SZ") + code + "&color=b#/gdyj",
      "http://guba.eastmoney.com/list," + code,
      "https://mguba.eastmoney.com/list?code=" + code,
      "https://sf.taobao.com/item_list.htm?",
      "https://auction.jd.com/?",
      "https://www.baidu.com/s?",
      "https://www.sogou.com/sogou?",
      kF10 + std::string("SH") + code + "&color=b#/hxtc",
  };
  for (std::size_t i = 0; i < starts.size(); ++i) {
    EXPECT_TRUE(opened[i].starts_with(starts[i])) << i << ": " << opened[i];
  }
  EXPECT_EQ(platform.Waited(), std::chrono::milliseconds(120));
}

TEST_F(ListActionsTest, CopiesCellsAndSkipsAnEmptyCompanyName) {
  AddStock("600001", "*ST甲", "");
  list.WriteCell(0, kColHolderCount, "12345户");
  actions.CopyCell("600001", kColName);
  EXPECT_EQ(platform.Clipboard(), "*ST甲");
  actions.CopyCell("600001", kColCompanyName);
  EXPECT_EQ(platform.Clipboard(), "*ST甲") << "an empty company name leaves the clipboard unchanged";
  actions.CopyCell("600001", kColHolderCount);
  EXPECT_EQ(platform.Clipboard(), "12345户");
  actions.CopyCell("600001", kColCode);
  EXPECT_EQ(platform.Clipboard(), "600001");
}

TEST_F(ListActionsTest, AnnouncementPdfsByCellMember) {
  AddStock("600001", "*ST甲", "甲公司");
  list.WriteCell(0, kColEventDriven, "2025-01-02|事件|标题|AN202501021234567890");
  list.WriteCell(0, kColStProgress, "2025-01-03|进展|AN202501031234567890");
  list.WriteCell(0, kColPenalties, "2025-01-04|立案|标题|../../evil");
  actions.OpenCellPdf("600001", kColEventDriven, 4);
  actions.OpenCellPdf("600001", kColStProgress, 3);
  actions.OpenCellPdf("600001", kColRestructuring, 3);  // empty: nothing
  actions.OpenCellPdf("600001", kColPenalties, 4);      // not an art code: nothing
  EXPECT_EQ(platform.Opened(), (std::vector<std::string>{"https://pdf.dfcfw.com/pdf/H2_AN202501021234567890_1.pdf",
                                                         "https://pdf.dfcfw.com/pdf/H2_AN202501031234567890_1.pdf"}));
  EXPECT_TRUE(platform.Messages().empty());
  actions.OpenCellPdf("600001", kColStTime, 3);
  ASSERT_EQ(platform.Messages().size(), 1u);
  EXPECT_EQ(platform.Messages()[0].text, "请先获取被st时间");
}

TEST_F(ListActionsTest, BoardPagesAndHooksOfOtherWindows) {
  actions.OpenStBoard();
  actions.OpenStMoneyFlow();
  actions.OpenDelistedBoard();
  EXPECT_EQ(platform.Opened(), (std::vector<std::string>{"https://quote.eastmoney.com/bk/90.BK0511.html",
                                                         "https://data.eastmoney.com/bkzj/BK0511.html",
                                                         "https://q.10jqka.com.cn/gn/detail/code/301455/"}));
  AddStock("600001", "*ST甲", "甲公司");
  std::vector<std::string> calls;
  actions.Connect().addToWatchlist = [&](const std::string& code) { calls.push_back("watch " + code); };
  actions.AddToWatchlist("600001");
  actions.AddToCourtWatch("600001");  // not connected yet: nothing happens
  actions.AddToWatchlist("000002");   // not in the list
  EXPECT_EQ(calls, std::vector<std::string>{"watch 600001"});
}

}  // namespace
}  // namespace kestrova
