#include <gtest/gtest.h>

#include <algorithm>

#include "StListHarness.h"

namespace kestrova {
namespace {

using namespace mainform;

const std::vector<std::string> kNeutral = [] {
  std::vector<std::string> codes;
  for (int i = 1; i <= 27; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "6001%02d", i);
    codes.emplace_back(code);
  }
  return codes;
}();

TEST(FullListFetchTest, FilterBoxesDecideWhichStocksGetRows) {
  struct Case {
    std::vector<std::string_view> boxes;
    std::vector<std::string> designed;  // designed stocks that keep a row
    bool neutralKept;                   // the 27 old *ST stocks without a special reason
  };
  const Case cases[] = {
      {{}, {"600001", "600002", "600003", "600004", "600005", "600006", "300007", "688008", "920009", "000010",
            "000011", "002012", "002013"}, true},
      {{kFilterStCheck}, {"600002", "600004", "600005", "688008", "000010", "002012"}, true},
      {{kFilterStarStCheck}, {"600001", "600003", "600006", "300007", "920009", "000011", "002013"}, false},
      {{kFilterNewStCheck}, {"600001", "600002", "600005", "688008", "920009", "000010", "002012"}, true},
      {{kFilterOldStCheck}, {"600003", "600004", "300007", "000011", "002013"}, false},
      {{kFilterGrowthBoardCheck}, {"600001", "600002", "600003", "600004", "600005", "600006", "688008", "920009",
                                   "000010", "000011", "002012", "002013"}, true},
      {{kFilterStarMarketCheck}, {"600001", "600002", "600003", "600004", "600005", "600006", "300007", "000010",
                                  "000011", "002012", "002013"}, true},
      {{kFilterBlacklistCheck}, {"600001", "600002", "600003", "600004", "600005", "600006", "300007", "688008",
                                 "920009", "000010", "000011"}, true},
      {{kOnlyClosedCasesCheck}, {"600004", "600006", "920009"}, false},
      {{kOnlyRestructuringCheck}, {"000010", "000011"}, false},
      {{kOnlyFinancialCheck}, {"600001", "600002", "600005", "300007", "000010", "002012"}, false},
      {{kOnlyQualifiedOpinionCheck}, {"600003", "688008", "000011"}, false},
      {{kFilterStCheck, kFilterStarStCheck}, {}, false},
      {{kOnlyFinancialCheck, kOnlyRestructuringCheck},
       {"600001", "600002", "600005", "300007", "000010", "000011", "002012"}, false},
      {{kFilterStarMarketCheck, kFilterGrowthBoardCheck, kFilterStarStCheck},
       {"600001", "600003", "600006", "000011", "002013"}, false},
  };
  for (const Case& c : cases) {
    test::StListHarness h;
    h.form.SetText(kBlacklistEdit, "|*ST黑十二");
    for (std::string_view box : c.boxes) {
      h.form.SetChecked(box, true);
    }
    h.FetchAll();
    std::vector<std::string> expected = c.designed;
    if (c.neutralKept) {
      expected.insert(expected.end(), kNeutral.begin(), kNeutral.end());
    }
    std::vector<std::string> codes = h.Codes();
    std::sort(codes.begin(), codes.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(codes, expected) << "boxes: " << c.boxes.size() << " first " << (c.boxes.empty() ? "" : c.boxes[0]);
  }
}

TEST(FullListFetchTest, RowsCarryEveryColumnAndTheLogCounts) {
  test::StListHarness h;
  std::vector<int> scrolledTo;
  std::string firstCodeWhenScrolled;
  h.fetch.Connect().scrollToRow = [&](int row) {
    scrolledTo.push_back(row);
    firstCodeWhenScrolled = h.list.Cell(0, kColCode);
  };
  h.FetchAll();
  EXPECT_EQ(scrolledTo, std::vector<int>{1}) << "the second row is brought into view";
  EXPECT_EQ(firstCodeWhenScrolled, "600004") << "after the default sort";
  ASSERT_EQ(h.list.RowCount(), 40);
  EXPECT_NE(h.shell.LogText().find("当前市场中ST数量有：40 可用的数量:40"), std::string::npos);
  EXPECT_EQ(h.shell.WorkStatus().substr(0, h.shell.WorkStatus().find("（")), "工作状态:获取完成,当前获取到ST的数量为：40");
  EXPECT_TRUE(h.form.Enabled(kFetchAllButton));
  EXPECT_EQ(h.form.Caption(kFetchAllButton), "获取所有ST");

  // Default order: st time, latest first; column 0 numbered down the list.
  std::vector<StRow> rows = h.list.Snapshot();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].cells[kColSequence], std::to_string(i + 1));
    if (i > 0) {
      EXPECT_GE(rows[i - 1].cells[kColStTime], rows[i].cells[kColStTime]);
    }
  }
  EXPECT_EQ(rows.front().Code(), "600004");  // "2026-05-06" is the latest st time

  StRow row = *h.list.Row(h.list.FindRowByCode("600005"));
  EXPECT_EQ(row.Name(), "*ST叠五");
  EXPECT_EQ(row.cells[kColStReasons], "营收不足＋净资产为负");
  EXPECT_EQ(row.cells[kColController], "张某某");
  StRow first = *h.list.Row(h.list.FindRowByCode("600001"));
  EXPECT_EQ(first.cells[kColController], "无") << "no controller sent reads 无";
  EXPECT_EQ(first.cells[kColPrice], "7.15");
  EXPECT_EQ(first.cells[kColChange], "-3.49");
  EXPECT_EQ(first.cells[kColCompanyName], "老一股份有限公司");
  EXPECT_FALSE(first.cells[kColPopularity].empty());
  EXPECT_EQ(first.cells[kColReserved2], "");

  // The request: the list address with the daily key, through the line.
  auto requests = h.server.RequestsTo("/api/stlist.php");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].rawQuery, "api_key=" + h.lines.ApiKeyDaily());
  EXPECT_NE(h.shell.StatusBarPart(4).find("今日涨跌家数:"), std::string::npos);
}

TEST(FullListFetchTest, AnswersThatAreNotListsAndServerDown) {
  {
    test::StListHarness h;
    h.server.Answer("GET", "/api/stlist.php", test::Reply(200, "<html>maintenance</html>"));
    h.FetchAll();
    EXPECT_EQ(h.list.RowCount(), 0);
    EXPECT_NE(h.shell.LogText().find("当前市场中ST数量有：0 可用的数量:0"), std::string::npos);
    EXPECT_TRUE(h.platform.Messages().empty());
  }
  {
    // A count beyond the stocks sent adds no empty rows.
    test::StListHarness h;
    h.server.Answer("GET", "/api/stlist.php",
                    test::Reply(200, R"({"totle":5,"data":[{"stockid":"600001","name":"ST\"A\"\\B"}]})"));
    h.FetchAll();
    ASSERT_EQ(h.list.RowCount(), 1);
    EXPECT_EQ(h.list.Cell(0, kColName), "ST\"A\"\\B") << "escaped quotes and backslashes survive";
  }
  {
    test::StListHarness h;
    h.server.Answer("GET", "/api/stlist.php", test::Reply(200, ""));
    bool speedTestStarted = false;
    h.fetch.Connect().startSpeedTest = [&] { speedTestStarted = true; };
    h.FetchAll();
    auto messages = h.platform.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "与服务器无法连接");
    EXPECT_EQ(messages[0].text, "数据无法获取，请到设置中切换线路，选择数值最小的线路");
    EXPECT_TRUE(speedTestStarted);
    EXPECT_EQ(h.form.Get(kTabControl).selected, kSettingsPageIndex);
    EXPECT_TRUE(h.form.Enabled(kFetchAllButton));
    EXPECT_EQ(h.list.RowCount(), 0);
  }
}

TEST(FullListFetchTest, SecondStartWhileRunningDoesNothing) {
  test::StListHarness h;
  test::ScriptedAnswer slow = test::Reply(200, test::Fixture("st_full_list.json"));
  slow.delay = std::chrono::milliseconds(300);
  h.server.Answer("GET", "/api/stlist.php", slow);
  bool courtStarted = false;
  h.fetch.Connect().startCourtMonitor = [&] { courtStarted = true; };
  h.form.SetChecked(kCourtAutoStartCheck, true);
  EXPECT_TRUE(h.fetch.Start());
  EXPECT_FALSE(h.fetch.Start());
  h.workers.WaitIdle();
  EXPECT_TRUE(courtStarted);
  EXPECT_EQ(h.server.RequestsTo("/api/stlist.php").size(), 1u);
  EXPECT_EQ(h.list.RowCount(), 40);
}

TEST(FullListFetchTest, BadAnswersGiveNoGhostRowsAndNoMadeUpNumbers) {
  struct Case {
    const char* label;
    std::string body;
    std::vector<std::string> codes;  // rows, in order
    const char* logCount;            // "当前市场中ST数量有：" ...
  };
  const std::string deep = std::string(50000, '[') + std::string(50000, ']');
  const Case cases[] = {
      {"data is an object", R"({"totle":2,"data":{"a":{"stockid":"600001"},"b":{"stockid":"600002"}}})", {}, "0"},
      {"data is a text", R"({"totle":2,"data":"600001,600002"})", {}, "0"},
      {"elements that are no objects",
       R"({"totle":5,"data":[null,{"stockid":"600001"},"600009",[{"stockid":"600008"}],{"stockid":"600002"}]})",
       {"600001", "600002"}, "5"},
      {"a count of 1e30", R"({"totle":1e30,"data":[{"stockid":"600001"},{"stockid":"600002"}]})",
       {"600001", "600002"}, "2"},
      {"a negative count", R"({"totle":-3,"data":[{"stockid":"600001"}]})", {}, "0"},
      {"nested 50,000 deep", deep, {}, "0"},
      {"deep inside an element", R"({"totle":1,"data":[{"stockid":"600001","brief":)" + deep + "}]}", {}, "0"},
  };
  for (const Case& c : cases) {
    test::StListHarness h;
    h.server.Answer("GET", "/api/stlist.php", test::Reply(200, c.body));
    h.FetchAll();
    std::vector<std::string> codes = h.Codes();
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, c.codes) << c.label;
    EXPECT_NE(h.shell.LogText().find(std::string("当前市场中ST数量有：") + c.logCount + " 可用的数量:" +
                                      std::to_string(c.codes.size())),
              std::string::npos)
        << c.label << "\n" << h.shell.LogText();
    EXPECT_TRUE(h.form.Enabled(kFetchAllButton)) << c.label;
  }
}

TEST(FullListFetchTest, NullAndOutOfRangeValuesReadAsAbsent) {
  test::StListHarness h;
  h.server.Answer("GET", "/api/stlist.php", test::Reply(200, R"({"totle":1,"data":[{"stockid":"600001",
      "name":null,"Actual":null,"brief":null,"rank":1e12,"price":1e308,"increase":"1e999",
      "net_asset":"1e999","net_profit":-2.5e8}]})"));
  h.FetchAll();
  ASSERT_EQ(h.list.RowCount(), 1);
  EXPECT_EQ(h.list.Cell(0, kColName), "");
  EXPECT_EQ(h.list.Cell(0, kColController), "无") << "a null controller is no controller";
  EXPECT_EQ(h.list.Cell(0, kColResults), "");
  EXPECT_EQ(h.list.Cell(0, kColPopularity), "0") << "a rank that fits no int is not known, never wrapped";
  EXPECT_EQ(h.list.Cell(0, kColPrice), "1e308") << "too large to round, shown as it is";
  EXPECT_EQ(h.list.Cell(0, kColChange), "0") << "beyond a double: read as absent";
  EXPECT_EQ(h.list.Cell(0, kColNetAssets), "0");
  EXPECT_EQ(h.list.Cell(0, kColNetProfit), "-250000000");
}

TEST(FullListFetchTest, ErrorStatusTakesTheFailurePath) {
  for (int status : {500, 404, 302}) {
    test::StListHarness h;
    h.FetchAll();  // a list from before
    ASSERT_GT(h.list.RowCount(), 0);
    h.server.Answer("GET", "/api/stlist.php", test::Reply(status, "<html><body>Internal Server Error</body></html>"));
    bool speedTestStarted = false;
    h.fetch.Connect().startSpeedTest = [&] { speedTestStarted = true; };
    h.FetchAll();
    ASSERT_EQ(h.platform.Messages().size(), 1u) << status;
    EXPECT_EQ(h.platform.Messages()[0].title, "与服务器无法连接") << status;
    EXPECT_TRUE(speedTestStarted) << status;
    EXPECT_EQ(h.form.Get(kTabControl).selected, kSettingsPageIndex) << status;
    EXPECT_TRUE(h.form.Enabled(kFetchAllButton)) << status;
    EXPECT_EQ(h.shell.WorkStatus().find("获取完成"), std::string::npos) << status;
  }
}

}  // namespace
}  // namespace kestrova
