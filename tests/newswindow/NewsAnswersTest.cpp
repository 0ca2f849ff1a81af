/*
 * Checks the parsers that turn the news and announcement answers into NewsRow values, and the
 * title rule that picks risk warnings. Pages are built with the harness helpers from the recorded
 * samples, and their text goes straight to TodaysNewsRows and RiskWarningRows with no server. The
 * cases fix four rules: where today's news ends, that the script-call wrapper is optional, which
 * code a two-code announcement takes, and that the page_size a page claims never makes a reader go
 * past the list the page actually holds.
 */
#include <gtest/gtest.h>

#include "NewsWindowHarness.h"
#include "newswindow/NewsAnswers.h"

namespace kestrova {
namespace {

using test::AnnItem;
using test::AnnPage;
using test::NewsItem;
using test::NewsPage;

// The afternoon of 12-14, so items dated 12-14 count as today and an item dated 12-13 does not.
const MarketTime kNow = MakeMarketTime(2026, 12, 14, 16, 0, 0);

TEST(NewsAnswersTest, NewsOfTodayEndAtTheFirstItemOfAnotherDay) {
  // The list is read in order and reading stops at 1003, dated 12-13, so 1004 is never reached
  // even though it is dated today; only 1001 and 1002 come back.
  std::string page = NewsPage({NewsItem("1001", "甲", "2026-12-14 14:29:25"), NewsItem("1002", "乙", "2026-12-14 09:00:00"),
                               NewsItem("1003", "丙", "2026-12-13 22:00:00"),
                               NewsItem("1004", "丁", "2026-12-14 08:00:00")});
  std::vector<NewsRow> rows = TodaysNewsRows(page, "600001", "*ST甲", kNow);
  ASSERT_EQ(rows.size(), 2u);
  // The row takes the stock name and code passed in, a fixed kind, the item title as text, the
  // item's url, and a time cut to month-day and clock.
  EXPECT_EQ(rows[0], (NewsRow{"*ST甲", "最新资讯", "甲", "600001", "1001", "http://finance.eastmoney.com/a/1001.html",
                              "12-14 14:29:25"}));
  EXPECT_EQ(rows[1].artCode, "1002");
  // The same answer without the script call reads the same; a failed one
  // gives nothing.
  std::string_view json = WithoutScriptCall(page);
  EXPECT_EQ(TodaysNewsRows(json, "600001", "*ST甲", kNow).size(), 2u);
  EXPECT_TRUE(TodaysNewsRows("", "600001", "*ST甲", kNow).empty());
  // A well-formed call whose data is null also gives no rows rather than an error.
  EXPECT_TRUE(TodaysNewsRows("callback({\"data\":null})", "600001", "*ST甲", kNow).empty());
}

// Being put under the other-risk warning counts only when the name carries no ST yet; an
// investigation, a warning letter, a supervision letter or a discipline counts for any name.
TEST(NewsAnswersTest, RiskWarningAcceptRule) {
  struct Case {
    const char* title;
    const char* name;
    bool accepted;
  };
  for (const Case& c : {Case{"关于公司股票被实施其他风险警示的公告", "某某股份", true},
                        Case{"关于公司股票被实施其他风险警示的公告", "ST某某", false},
                        Case{"关于公司股票被实施退市风险警示的公告", "*ST某某", false},
                        Case{"关于撤销其他风险警示的公告", "某某股份", false},
                        Case{"关于收到中国证监会立案告知书的公告", "ST某某", true},
                        Case{"关于公司被立案调查的进展公告", "某某股份", true},
                        Case{"关于收到警示函的公告", "某某股份", true},
                        Case{"关于收到监管函的公告", "某某股份", true},
                        Case{"关于公司及相关人员受到纪律处分的公告", "某某股份", true},
                        Case{"2025年年度报告", "某某股份", false}}) {
    EXPECT_EQ(IsRiskWarning(c.title, c.name), c.accepted) << c.title << " " << c.name;
  }
}

TEST(NewsAnswersTest, RiskWarningRowTakesTheSecondCodeWhenThereAreTwo) {
  // AnnItem gives one code entry; copying it under a new name and code and pushing the copy makes
  // a two-code announcement.
  nlohmann::json item = AnnItem("AN1", "关于收到警示函的公告", "甲股份", "600001", "2026-12-14 18:55:28:000");
  nlohmann::json second = item["codes"][0];
  second["short_name"] = "乙股份";
  second["stock_code"] = "000002";
  item["codes"].push_back(second);
  std::vector<NewsRow> rows = RiskWarningRows(AnnPage({item, AnnItem("AN2", "关于收到监管函的公告", "丙股份", "600003")}));
  ASSERT_EQ(rows.size(), 2u);
  // The row takes the second code's name and stock code, a fixed kind label, an empty url, and
  // eiTime with its trailing milliseconds dropped.
  EXPECT_EQ(rows[0], (NewsRow{"乙股份", "保荐/核查意见", "关于收到警示函的公告", "000002", "AN1", "", "2026-12-14 18:55:28"}));
  EXPECT_EQ(rows[1].name, "丙股份");
}

// The page size is the service's word, not a count to trust: past the list it
// would walk on for ever, and past size_t its conversion is undefined.
TEST(NewsAnswersTest, APageSizeReadsNoFurtherThanTheListSent) {
  struct Case {
    nlohmann::json pageSize;
    std::size_t read;
  };
  // 1e30 and 2^64, as a number or a string, are both past what size_t holds, so reading stops at
  // the two items listed; -3, a non-number and null read nothing.
  for (const Case& c : {Case{2, 2}, Case{1, 1}, Case{1e30, 2}, Case{"1e30", 2}, Case{1.8446744073709552e19, 2},
                        Case{-3, 0}, Case{"abc", 0}, Case{nullptr, 0}}) {
    nlohmann::json risk = nlohmann::json::parse(AnnPage({AnnItem("AN1", "关于收到警示函的公告", "甲股份", "600001"),
                                                         AnnItem("AN2", "关于收到监管函的公告", "乙股份", "600002")}));
    risk["data"]["page_size"] = c.pageSize;
    EXPECT_EQ(RiskWarningRows(risk.dump()).size(), c.read) << c.pageSize;

    // The news page goes through the same page_size edit once its script wrapper is removed, so
    // both readers see the same values.
    nlohmann::json news = nlohmann::json::parse(
        WithoutScriptCall(NewsPage({NewsItem("1001", "甲", "2026-12-14 14:29:25"), NewsItem("1002", "乙", "2026-12-14 09:00:00")})));
    news["data"]["page_size"] = c.pageSize;
    EXPECT_EQ(TodaysNewsRows(news.dump(), "600001", "*ST甲", kNow).size(), c.read) << c.pageSize;
  }
}

}  // namespace
}  // namespace kestrova
