/*
 * Tests for RefreshSchedule. DataUpdate chooses among a full fetch, a price refresh, an ST info
 * refresh with a feed pass, and clearing announcements. It decides by the market clock and by the
 * popularity rank in the list's second row. PriceRefresh and StInfoRefresh write server answers
 * into cells found by stock code, and UpDownCounts and PopularityRatio write status-bar parts.
 * Guards let only one DataUpdate or StInfoRefresh run at a time and leave no flag set after an
 * exception. A bad answer changes no cell and always re-enables the data-update button.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "StListHarness.h"
#include "stlist/StRecord.h"

namespace kestrova {
namespace {

using namespace mainform;

// Values arrive as numbers or as strings. 999999 has no row, and an increase of 0.004 rounds to
// flat.
constexpr char kPrices[] = R"({"totle":3,"data":[
  {"stockid":"600002","price":3.456,"increase":-1.234,"Market_Cap":"12.5亿","five_liuru":"-830.5","five_inc":"4.2"},
  {"stockid":"999999","price":1,"increase":1,"Market_Cap":"1亿","five_liuru":"1","five_inc":"1"},
  {"stockid":"600001","price":"7.1","increase":"0.004","Market_Cap":"45.19亿","five_liuru":"100","five_inc":"-2"}]})";

TEST(RefreshScheduleTest, DataUpdateFollowsTheClock) {
  struct Case {
    const char* label;
    MarketTime at;
    const char* rankOfSecondRow;
    bool fullFetch;
    bool price;
    bool stInfo;
    bool cleared;
  };
  // Rank "150" counts as known. Rank "0" also brings a price refresh on the Saturday close and in
  // the evening. Only the Friday close clears announcements, and in the early morning before the
  // feed only the ST info runs.
  const Case cases[] = {
      {"pre-open", MakeMarketTime(2026, 12, 14, 8, 55, 10), "150", true, false, false, false},
      {"lunch break", MakeMarketTime(2026, 12, 14, 12, 0, 0), "150", false, true, false, false},
      {"friday close", MakeMarketTime(2026, 12, 11, 15, 0, 20), "150", false, true, false, true},
      {"sunday close", MakeMarketTime(2026, 12, 13, 15, 0, 20), "150", false, true, false, false},
      {"saturday close, rank known", MakeMarketTime(2026, 12, 12, 15, 0, 20), "150", false, false, false, false},
      {"saturday close, rank 0", MakeMarketTime(2026, 12, 12, 15, 0, 20), "0", false, true, false, false},
      {"evening", MakeMarketTime(2026, 12, 14, 16, 0, 0), "150", false, false, true, false},
      {"evening, rank 0", MakeMarketTime(2026, 12, 14, 16, 0, 0), "0", false, true, true, false},
      {"before the feed", MakeMarketTime(2026, 12, 14, 8, 52, 30), "150", false, false, true, false},
      {"night", MakeMarketTime(2026, 12, 14, 2, 0, 0), "150", false, false, false, false},
  };
  for (const Case& c : cases) {
    test::StListHarness h;
    h.server.Answer("GET", "/api/stweb.php", test::Reply(200, kPrices));
    h.server.Answer("GET", "/api/stannupdate.php", test::Reply(200, R"({"totle":0,"data":[]})"));
    h.FetchAll();
    // The rank of the second row is the input that decides the Saturday and evening cases.
    h.list.WriteCell(1, kColPopularity, c.rankOfSecondRow);
    // FetchAll has already sent one list request, so only the difference counts.
    std::size_t fetchesBefore = h.server.RequestsTo("/api/stlist.php").size();
    bool cleared = false;
    bool feed = false;
    h.schedule.Connect().clearAnnouncements = [&] { cleared = true; };
    h.schedule.Connect().feedPass = [&] { feed = true; };
    h.clock.Set(c.at);
    h.schedule.DataUpdate();
    h.workers.WaitIdle();
    EXPECT_EQ(h.server.RequestsTo("/api/stlist.php").size() - fetchesBefore, c.fullFetch ? 1u : 0u) << c.label;
    EXPECT_EQ(h.server.RequestsTo("/api/stweb.php").size(), c.price ? 1u : 0u) << c.label;
    EXPECT_EQ(h.server.RequestsTo("/api/stannupdate.php").size(), c.stInfo ? 1u : 0u) << c.label;
    EXPECT_EQ(feed, c.stInfo) << c.label;
    EXPECT_EQ(cleared, c.cleared) << c.label;
  }
}

// The reply is delayed by 300 ms, so the tick 30 s later finds the first fetch still running and
// starts no second one.
TEST(RefreshScheduleTest, SecondPreOpenTickFindsTheFetchRunning) {
  test::StListHarness h;
  test::ScriptedAnswer slow = test::Reply(200, test::Fixture("st_full_list.json"));
  slow.delay = std::chrono::milliseconds(300);
  h.server.Answer("GET", "/api/stlist.php", slow);
  h.clock.Set(MakeMarketTime(2026, 12, 14, 8, 55, 10));
  h.schedule.DataUpdate();
  h.clock.Set(MakeMarketTime(2026, 12, 14, 8, 55, 40));
  h.schedule.DataUpdate();
  h.workers.WaitIdle();
  EXPECT_EQ(h.server.RequestsTo("/api/stlist.php").size(), 1u);
}

TEST(RefreshScheduleTest, PriceRefreshWritesByCodeAfterASortAndCounts) {
  test::StListHarness h;
  h.server.Answer("GET", "/api/stweb.php", test::Reply(200, kPrices));
  h.FetchAll();
  // A descending sort moves the rows, so each price must be written by code, not by index.
  h.list.SortByColumn(kColCode, SortKind::Number, false);  // rows move; codes find them
  h.schedule.PriceRefresh();

  StRow second = *h.list.Row(h.list.FindRowByCode("600002"));
  // 3.456 gives "3.46" and -1.234 gives "-1.23%". Five-day inflow gains "万", five-day change gains
  // "%", and the market value is copied as it is.
  EXPECT_EQ(second.cells[kColPrice], "3.46");
  EXPECT_EQ(second.cells[kColChange], "-1.23%");
  EXPECT_EQ(second.cells[kColMarketValue], "12.5亿");
  EXPECT_EQ(second.cells[kColFiveDayInflow], "-830.5万");
  EXPECT_EQ(second.cells[kColFiveDayChange], "4.2%");
  StRow first = *h.list.Row(h.list.FindRowByCode("600001"));
  EXPECT_EQ(first.cells[kColChange], "0%") << "0.004 rounds to flat";
  EXPECT_EQ(h.list.FindRowByCode("999999"), -1) << "a stock without a row is skipped";
  // The query is only the daily API key, and the status-bar success text carries the harness
  // clock's time.
  EXPECT_EQ(h.server.RequestsTo("/api/stweb.php")[0].rawQuery, "api_key=" + h.lines.ApiKeyDaily());
  EXPECT_TRUE(h.shell.StatusBarPart(3).starts_with("√最后更新:2026-12-14 10:00:00"));
  EXPECT_TRUE(h.form.Enabled(kDataUpdateButton));
}

TEST(RefreshScheduleTest, PriceRefreshWithoutAnswerLeavesCells) {
  test::StListHarness h;
  h.FetchAll();
  StRow before = *h.list.Row(0);
  // With no answer scripted the fake replies 404. A 200 with an empty body is then a failure as
  // well, and both leave the cells alone.
  h.schedule.PriceRefresh();  // nothing scripted: 404 with a body... and an empty one:
  h.server.Answer("GET", "/api/stweb.php", test::Reply(200, ""));
  h.schedule.PriceRefresh();
  EXPECT_EQ(h.shell.StatusBarPart(3), "更新失败:2026-12-14 10:00:00");
  EXPECT_EQ(h.list.Row(0)->cells, before.cells);
}

TEST(RefreshScheduleTest, CountsAndPopularityRatio) {
  test::StListHarness h;
  StRow row;
  auto add = [&](const char* change, const char* five, const char* rank) {
    row.cells[kColChange] = change;
    row.cells[kColFiveDayChange] = five;
    row.cells[kColPopularity] = rank;
    h.list.AppendRow(row);
  };
  // Today: 1.5% and "2" are up, 0% is flat and -0.5% is down, giving 2:1:1 and a ratio of 2/1 = 2.
  // Five-day: 3.1% is up, "0" is flat, -2% and -1 are down, giving 1:1:2 and a ratio of 0.5.
  add("1.5%", "-2%", "0");
  add("0%", "0", "");  // what 0.004 rounds to
  add("-0.5%", "3.1%", "1000");
  add("2", "-1", "1001");
  h.schedule.UpDownCounts();
  h.schedule.PopularityRatio();
  EXPECT_EQ(h.shell.StatusBarPart(4), "今日涨跌家数:2:1:1 比值：2");
  EXPECT_EQ(h.shell.StatusBarPart(5), "五日涨跌家数:1:1:2 比值：0.5");
  // The ranks "0", "" and "1000" count on one side and "1001" on the other: 3 of 4 gives 75%.
  EXPECT_EQ(h.shell.StatusBarPart(6), "ST市场人气比：75%（3,1）");

  test::StListHarness allUp;
  row.cells[kColChange] = "1%";
  row.cells[kColPopularity] = "0";
  allUp.list.AppendRow(row);
  allUp.schedule.UpDownCounts();
  allUp.schedule.PopularityRatio();
  // With nothing down the ratio is shown as "--" instead of being divided by zero.
  EXPECT_EQ(allUp.shell.StatusBarPart(4), "今日涨跌家数:1:0:0 比值：--") << "no stock down: no ratio, never inf";
  EXPECT_EQ(allUp.shell.StatusBarPart(6), "ST市场人气比：100%（1,0）");
}

TEST(RefreshScheduleTest, ChangedCellRule) {
  struct Case {
    const char* oldText;
    const char* newText;
    bool written;
  };
  // A cell is written only when the new text is non-empty and different. An empty old cell is
  // filled only when the new text starts with the date passed as the third argument.
  for (const Case& c : {Case{"2026-10-01|a|AN1", "2026-12-14|b|AN2", true}, Case{"same", "same", false},
                        Case{"old", "", false}, Case{"", "2026-12-14|new|AN3", true},
                        Case{"", "2026-12-13|yesterday|AN4", false}, Case{"", "", false}}) {
    EXPECT_EQ(ShouldWriteChangedCell(c.oldText, c.newText, "2026-12-14"), c.written) << c.oldText << " -> " << c.newText;
  }
}

TEST(RefreshScheduleTest, StInfoRefreshReportsChangesAndKeepsHeldResults) {
  test::StListHarness h;
  h.FetchAll();
  std::string oldResults = h.list.Cell(h.list.FindRowByCode("600002"), kColResults);
  h.server.Answer("GET", "/api/stannupdate.php", test::Reply(200, R"({"totle":1,"data":[{"stockid":"600002",
      "st_time":"2024-05-06","an_info":"2026-12-14|新进展|AN9","brief":"新业绩","reforming":"",
      "st_jian":"营收不足、内控","event_driven":"","punish":""}]})"));
  std::vector<std::pair<int, std::string>> alerts;
  h.schedule.Connect().cellChanged = [&](const ChangedCell& change) { alerts.emplace_back(change.column, change.text); };
  // The forecast hold keeps the results column even though the answer carries a brief.
  h.schedule.SetForecastHold(true);
  h.schedule.StInfoRefresh();

  int row = h.list.FindRowByCode("600002");
  EXPECT_EQ(h.list.Cell(row, kColStProgress), "2026-12-14|新进展|AN9");
  // The "、" separators in st_jian become "＋".
  EXPECT_EQ(h.list.Cell(row, kColStReasons), "营收不足＋内控");
  EXPECT_EQ(h.list.Cell(row, kColResults), oldResults) << "the forecast hold keeps column 13";
  ASSERT_EQ(alerts.size(), 2u);
  // Alerts come in column order: reasons before progress.
  EXPECT_EQ(alerts[0].first, kColStReasons);
  EXPECT_EQ(alerts[1].first, kColStProgress);
  EXPECT_TRUE(h.shell.WorkStatus().starts_with("工作状态:公告已更新"));
  auto request = h.server.RequestsTo("/api/stannupdate.php").at(0);
  // The ST info request must carry an Origin header.
  EXPECT_FALSE(request.Header("Origin").empty());
  EXPECT_TRUE(h.form.Enabled(kDataUpdateButton));
}

TEST(RefreshScheduleTest, ErrorPagesAndTooDeepAnswersAreNoAnswer) {
  // The body is nested 50,000 levels deep, and it must be treated as no list rather than crash the
  // parser.
  const std::string deep = std::string(50000, '[') + std::string(50000, ']');
  struct Case {
    const char* label;
    int status;
    std::string body;
    bool priceFailed;  // a non-2xx answer is none; a 2xx that is no list updates nothing
  };
  const Case cases[] = {
      {"500 with a page", 500, "<html>Internal Server Error</html>", true},
      {"404", 404, "not found", true},
      {"nested 50,000 deep", 200, deep, false},
  };
  for (const Case& c : cases) {
    test::StListHarness h;
    h.FetchAll();
    StRow before = *h.list.Row(0);
    h.server.Answer("GET", "/api/stweb.php", test::Reply(c.status, c.body));
    h.server.Answer("GET", "/api/stannupdate.php", test::Reply(c.status, c.body));
    int alerts = 0;
    h.schedule.Connect().cellChanged = [&](const ChangedCell&) { ++alerts; };
    h.schedule.PriceRefresh();
    // A non-2xx answer marks the price refresh failed. The deep 200 answer does not, but it
    // updates nothing either.
    EXPECT_EQ(h.shell.StatusBarPart(3).starts_with("更新失败:"), c.priceFailed) << c.label;
    h.schedule.StInfoRefresh();
    // The ST info failure text depends only on the status.
    EXPECT_EQ(h.shell.WorkStatus().starts_with("工作状态:本次公告获取失败"), c.status != 200) << c.label;
    EXPECT_EQ(h.list.Row(0)->cells, before.cells) << c.label;
    EXPECT_EQ(alerts, 0) << c.label;
    EXPECT_TRUE(h.form.Enabled(kDataUpdateButton)) << c.label;
  }
}

TEST(RefreshScheduleTest, OneDataUpdateAtATime) {
  test::StListHarness h;
  h.server.Answer("GET", "/api/stweb.php", test::Reply(200, kPrices));
  h.FetchAll();
  h.clock.Set(MakeMarketTime(2026, 12, 11, 15, 0, 20));  // Friday close: price refresh and clearing
  int clears = 0;
  // A second DataUpdate arriving while the first still decides (the button
  // while the tick runs) does nothing.
  h.schedule.Connect().clearAnnouncements = [&] {
    ++clears;
    // Calling DataUpdate again while the first call is still deciding does nothing, so there is
    // one clear and one price request.
    h.schedule.DataUpdate();
  };
  h.schedule.DataUpdate();
  h.workers.WaitIdle();
  EXPECT_EQ(clears, 1);
  EXPECT_EQ(h.server.RequestsTo("/api/stweb.php").size(), 1u);

  // A failing step leaves no flag set: the next tick runs.
  h.schedule.Connect().clearAnnouncements = [] { throw std::runtime_error("store gone"); };
  // The exception reaches the caller. Three price requests in the end show that the throwing run
  // sent its own, and that the run after it started again.
  EXPECT_THROW(h.schedule.DataUpdate(), std::runtime_error);
  h.workers.WaitIdle();
  h.schedule.Connect().clearAnnouncements = [&] { ++clears; };
  h.schedule.DataUpdate();
  h.workers.WaitIdle();
  EXPECT_EQ(clears, 2);
  EXPECT_EQ(h.server.RequestsTo("/api/stweb.php").size(), 3u);
}

TEST(RefreshScheduleTest, OneStInfoRefreshAtATime) {
  test::StListHarness h;
  h.FetchAll();
  const std::string answer = R"({"totle":1,"data":[{"stockid":"600002","an_info":"2026-12-14|新进展|AN9"}]})";
  // A second refresh asked for while the first waits for the server does nothing.
  h.server.Answer("GET", "/api/stannupdate.php", [&](const test::RecordedRequest&) {
    // A refresh called while the first waits for the server does nothing, so there is one request
    // and one alert.
    h.schedule.StInfoRefresh();
    return test::Reply(200, answer);
  });
  int alerts = 0;
  h.schedule.Connect().cellChanged = [&](const ChangedCell&) { ++alerts; };
  h.schedule.StInfoRefresh();
  EXPECT_EQ(h.server.RequestsTo("/api/stannupdate.php").size(), 1u);
  EXPECT_EQ(alerts, 1);
  EXPECT_TRUE(h.form.Enabled(kDataUpdateButton));

  // An exception inside the refresh leaves neither the flag nor the button set.
  h.server.Answer("GET", "/api/stannupdate.php",
                  test::Reply(200, R"({"totle":1,"data":[{"stockid":"600002","punish":"2026-12-14 立案"}]})"));
  h.schedule.Connect().cellChanged = [](const ChangedCell&) { throw std::runtime_error("alert failed"); };
  // When an alert throws, the exception reaches the caller, yet the button ends up enabled and the
  // next refresh sends the third request.
  EXPECT_THROW(h.schedule.StInfoRefresh(), std::runtime_error);
  EXPECT_TRUE(h.form.Enabled(kDataUpdateButton));
  h.schedule.Connect().cellChanged = nullptr;
  h.schedule.StInfoRefresh();
  EXPECT_EQ(h.server.RequestsTo("/api/stannupdate.php").size(), 3u);
}

}  // namespace
}  // namespace kestrova
