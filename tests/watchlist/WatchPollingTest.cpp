// Price polling against loopback fakes of the program's quote host and East
// Money's quote and history hosts: the cells a round writes from one request,
// the batched fallback only without any program host and never to a refused
// family, alerts once per row, a sort during a round, the interval and the
// trading-hours rule. Rounds run on the test thread or on workers waited for.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "WatchHarness.h"
#include "common/AtomicFile.h"
#include "common/Gbk.h"
#include "watchlist/WatchColumns.h"
#include "watchlist/WatchFile.h"

namespace kestrova {
namespace {

using namespace watchform;

struct PollingTest : ::testing::Test {
  test::WatchHarness h;
  WatchPolling& polling() { return h.watch().polling; }
  void Round() {
    // A round runs while monitoring is on; the timer is not needed for it.
    h.form().SetText(kIntervalEdit, "2");
    polling().StartMonitoring();
    h.workers.WaitIdle();
  }
};

// Twenty rows: one request to the program's host for all of them.
std::vector<std::string> TwentyCodes() {
  std::vector<std::string> codes;
  for (int i = 1; i <= 20; ++i) {
    codes.push_back((i % 2 == 0 ? "0000" : "6000") + std::string(i < 10 ? "0" : "") + std::to_string(i));
  }
  return codes;
}

TEST_F(PollingTest, ARoundAsksTheProgramsHostOnceForEveryCode) {
  std::map<std::string, std::string> answers;
  for (const std::string& code : TwentyCodes()) {
    h.Add(code, "1", "1", "1");
    answers[code] = test::PublicQuoteAnswer(2.5, 1.2, 1.0e8);
  }
  answers["600001"] = test::PublicQuoteAnswer(12.43, 0.24, 382298576.0);
  answers["600003"] = test::PublicQuoteAnswer("-", "-", "-");

  h.PublicQuotes(answers);

  Round();
  std::vector<test::RecordedRequest> asked = h.server.RequestsTo(test::kPublicQuotePath);
  ASSERT_EQ(asked.size(), 1u) << "one request a round";
  std::vector<std::string> symbols = SplitNonEmpty(test::QueryValueOf(asked[0], "symbols"));
  EXPECT_EQ(symbols, TwentyCodes()) << "every code of the list, each once";
  EXPECT_EQ(h.Cell("600001", watch::kColPrice), "12.43");
  EXPECT_EQ(h.Cell("600001", watch::kColChange), "0.24%");
  EXPECT_EQ(h.Cell("600001", watch::kColTurnover), "3.823");
  EXPECT_EQ(h.Cell("000020", watch::kColPrice), "2.5");
  EXPECT_EQ(h.Cell("600003", watch::kColPrice), "") << "a missing price skips the row";
  EXPECT_TRUE(h.server.RequestsTo(test::kBatchQuotePath).empty()) << "the program's host answered: no East Money";
  EXPECT_EQ(h.form().Caption(kCaption), "ST自选监控系统v1.5  - Kestra     - 最后更新时间:2026-12-14 10:00:00");
  EXPECT_TRUE(polling().Monitoring()) << "within trading hours monitoring goes on";
  EXPECT_NE(GbkToUtf8(ReadWholeFile(WatchFile::PathIn(h.dir.Path())).value_or("")).find("600001,,0.24%,12.43,1,3.823,"),
            std::string::npos)
      << "the round saves the list";
  polling().StopMonitoring();
}

TEST_F(PollingTest, OnlyWithoutAnyProgramHostIsEastMoneyAskedOnceForEveryCode) {
  h.endpoints.publicDataBase = "http://127.0.0.1:1";  // nothing listens there
  std::map<std::string, test::BatchQuoteValues> known;
  for (const std::string& code : TwentyCodes()) {
    h.Add(code, "1", "1", "1");
    known[code] = {3.46, -0.66, 4.26297925632e11};
  }
  known["600003"] = {"-", "-", "-"};
  h.server.Answer("GET", test::kBatchQuotePath,
                  [known](const test::RecordedRequest& r) { return test::Reply(200, test::BatchQuoteAnswer(r, known)); });

  Round();
  std::vector<test::RecordedRequest> asked = h.server.RequestsTo(test::kBatchQuotePath);
  ASSERT_EQ(asked.size(), 1u) << "one batched request for the twenty codes";
  std::vector<std::string> secids = test::AskedSecIds(asked[0]);
  ASSERT_EQ(secids.size(), 20u);
  EXPECT_EQ(secids[0], "1.600001");
  EXPECT_EQ(secids[1], "0.000002");
  EXPECT_EQ(test::QueryValueOf(asked[0], "fltt"), "2");
  EXPECT_EQ(h.Cell("000002", watch::kColPrice), "3.46");
  EXPECT_EQ(h.Cell("000002", watch::kColChange), "-0.66%");
  EXPECT_EQ(h.Cell("000002", watch::kColTurnover), "4262.98亿");
  EXPECT_EQ(h.Cell("600003", watch::kColPrice), "") << "no price: the row is skipped";
  polling().StopMonitoring();
}

// The program's host answered, whatever it said: it had its own request
// queued or its quote source is refused. One address asking East Money
// twice is how bans are earned, so the desktop never asks it after that.
TEST_F(PollingTest, AnAnsweringProgramHostIsNotSecondGuessedAtEastMoney) {
  h.Add("600001", "1", "1", "1");
  h.server.Answer("GET", test::kBatchQuotePath, [](const test::RecordedRequest& r) {
    return test::Reply(200, test::BatchQuoteAnswer(r, {{"600001", {11.49, -0.26, 4.0e11}}}));
  });
  struct Case {
    const char* what;
    int status;
    std::string body;
  };
  for (const Case& c : {Case{"no quote (refused, or its deadline passed)", 200, ""},
                        Case{"an empty set of quotes", 200, "{}"},
                        Case{"too many new codes", 429, "too many new quote codes"},
                        Case{"a failure of its own", 500, "Internal Server Error"}}) {
    h.server.Answer("GET", test::kPublicQuotePath, test::Reply(c.status, c.body));
    Round();
    EXPECT_EQ(h.Cell("600001", watch::kColPrice), "") << c.what;
    polling().StopMonitoring();
  }
  EXPECT_EQ(h.server.RequestsTo(test::kPublicQuotePath).size(), 4u);
  EXPECT_TRUE(h.server.RequestsTo(test::kBatchQuotePath).empty());
}

TEST_F(PollingTest, ARefusedQuoteFamilyGetsNoRequestFromTheFallback) {
  h.endpoints.publicDataBase = "http://127.0.0.1:1";  // nothing listens there
  h.Add("600001", "1", "1", "1");
  h.server.Answer("GET", test::kBatchQuotePath, test::Reply(403, ""));
  ServiceRequest refused;
  refused.request.url = h.server.BaseUrl() + test::kBatchQuotePath + "?secids=1.600002";
  h.eastMoney.PacedSend(refused);
  ASSERT_TRUE(h.eastMoney.IsBanned(PacedHostOf(h.endpoints.quoteBase)));

  Round();
  EXPECT_EQ(h.server.RequestsTo(test::kBatchQuotePath).size(), 1u) << "only the request that was refused";
  EXPECT_EQ(h.Cell("600001", watch::kColPrice), "");
  polling().StopMonitoring();
}

TEST_F(PollingTest, AlertsOncePerRowWithPricesFromTheirOwnColumns) {
  h.program.mainForm.SetChecked(mainform::kFeishuAlertCheck, true);
  h.form().SetChecked(kSoundCheck, true);
  h.form().SetChecked(kFeishuCheck, true);
  h.Add("600001", "10", "9.5", "9", "看好");
  h.watch().list.EditRowByCode("600001", [](WatchList::RowEditor& row) { row.Write(watch::kColName, "*ST甲"); });
  std::atomic<int> asked{0};
  h.server.Answer("GET", test::kPublicQuotePath, [&asked](const test::RecordedRequest&) {
    // 9.4 first (level 2), then 8 (level 3) in the next round.
    return test::Reply(200, test::PublicQuotesAnswer(
                                {{"600001", test::PublicQuoteAnswer(asked++ == 0 ? 9.4 : 8.0, -3.1, 950000000.0)}}));
  });

  Round();
  EXPECT_EQ(h.Cell("600001", watch::kColTurnover), "9.5") << "turnover in column 6 is not an alert price";
  const std::string text = "*ST甲：当前价位：9.4元，已跌破第二提醒价：9.5元 备注：看好";
  EXPECT_NE(h.shell.LogText().find(text), std::string::npos);
  ASSERT_EQ(h.platform.Sounds().size(), 1u);
  EXPECT_EQ(h.platform.Sounds()[0].clip, AlertClip::C);
  EXPECT_FALSE(h.platform.Sounds()[0].looped);
  std::vector<test::RecordedRequest> posts = h.server.RequestsTo(test::kWebhookPath);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(posts[0].body)["content"]["text"], text);
  EXPECT_TRUE(h.watch().list.RowOfCode("600001")->alerted);

  polling().Tick();
  h.workers.WaitIdle();
  EXPECT_EQ(h.Cell("600001", watch::kColPrice), "8");
  EXPECT_EQ(h.server.RequestsTo(test::kWebhookPath).size(), 1u) << "a row alerts once, even at a lower level";
  EXPECT_EQ(h.platform.Sounds().size(), 1u);
  EXPECT_EQ(h.shell.LogText().find("第三提醒价"), std::string::npos);
  polling().StopMonitoring();
}

TEST_F(PollingTest, ChannelsFollowTheWindowsOwnBoxesAndFeishuFailuresAreLogged) {
  h.form().SetChecked(kSoundCheck, false);
  h.form().SetChecked(kFeishuCheck, true);
  h.server.Answer("POST", test::kWebhookPath, test::Reply(200, R"({"code":19001,"msg":"bad token"})"));
  h.Add("600001", "10", "", "1");
  h.PublicQuotes({{"600001", test::PublicQuoteAnswer(9.9, 0, 0)}});
  Round();
  EXPECT_NE(h.shell.LogText().find("已跌破第一提醒价：10元 备注:"), std::string::npos);
  EXPECT_TRUE(h.platform.Sounds().empty());
  EXPECT_NE(h.shell.LogText().find("bad token"), std::string::npos);
  polling().StopMonitoring();
}

TEST_F(PollingTest, SortDuringARoundWritesEveryQuoteIntoItsOwnRow) {
  const std::vector<std::string> codes{"600001", "600002", "600003", "600004"};
  for (const std::string& code : codes) {
    h.Add(code, "1", "1", "1");
  }
  h.server.Answer("GET", test::kPublicQuotePath, [&](const test::RecordedRequest& r) {
    h.watch().records.HeaderClick(watch::kColCode);  // descending: the rows turn round mid-round
    std::map<std::string, std::string> answers;
    for (const std::string& code : SplitNonEmpty(test::QueryValueOf(r, "symbols"))) {
      answers[code] = test::PublicQuoteAnswer(std::stod(code.substr(3)), 0, 0);
    }
    return test::Reply(200, test::PublicQuotesAnswer(answers));
  });
  Round();
  for (const std::string& code : codes) {
    EXPECT_EQ(h.Cell(code, watch::kColPrice), std::to_string(std::stoi(code.substr(3)))) << code;
  }
  EXPECT_EQ(h.watch().list.Row(0)->Code(), "600004");
  polling().StopMonitoring();
}

TEST_F(PollingTest, ATickFindingARoundRunningSkips) {
  h.Add("600001", "1", "1", "1");
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  h.server.Answer("GET", test::kPublicQuotePath, [released](const test::RecordedRequest&) {
    released.wait();
    return test::Reply(200, test::PublicQuoteAnswer(1.5, 0, 0));
  });
  polling().StartMonitoring();
  ASSERT_TRUE(h.server.WaitForRequests(1, std::chrono::seconds(5)));
  EXPECT_TRUE(polling().RoundRunning());
  EXPECT_FALSE(polling().Tick());
  release.set_value();
  h.workers.WaitIdle();
  EXPECT_EQ(h.server.RequestsTo(test::kPublicQuotePath).size(), 1u);
  EXPECT_TRUE(polling().Tick()) << "the next tick after the round starts one";
  h.workers.WaitIdle();
  polling().StopMonitoring();
}

TEST_F(PollingTest, IntervalIsAtLeastOneMinuteAndTheBoxShowsTheValueUsed) {
  struct Case {
    std::string typed;
    long long ms;
    std::string shown;
  };
  for (const Case& c : {Case{"2", 120000, "2"}, Case{"", 60000, "1"}, Case{"0", 60000, "1"},
                        Case{"-5", 60000, "1"}, Case{"abc", 60000, "1"}, Case{"1.5", 90000, "1.5"},
                        Case{"99999", 86400000, "1440"}}) {
    h.form().SetText(kIntervalEdit, c.typed);
    EXPECT_EQ(polling().IntervalUsed().count(), c.ms) << c.typed;
    EXPECT_EQ(h.form().Text(kIntervalEdit), c.shown) << c.typed;
  }
}

TEST(PollingHoursTest, MonitoringEndsAfterTheFirstRoundOutsideTradingHours) {
  struct Case {
    MarketTime now;
    bool rows;
    bool goesOn;
  };
  for (const Case& c : {Case{MakeMarketTime(2026, 12, 14, 9, 15, 0), true, true},   // Monday
                        Case{MakeMarketTime(2026, 12, 14, 15, 0, 59), true, true},
                        Case{MakeMarketTime(2026, 12, 14, 15, 1, 0), true, false},
                        Case{MakeMarketTime(2026, 12, 14, 9, 14, 0), true, false},
                        Case{MakeMarketTime(2026, 12, 19, 10, 0, 0), true, false},  // Saturday
                        Case{MakeMarketTime(2026, 12, 20, 10, 0, 0), true, true},   // Sunday
                        Case{MakeMarketTime(2026, 12, 14, 16, 0, 0), false, false}}) {
    test::WatchHarness h(c.now);
    if (c.rows) {
      h.Add("600002", "1", "1", "1");
      h.Add("600001", "1", "1", "1");
      h.watch().records.SetMark(h.IdOf("600002"), "2事件");
      h.watch().records.HeaderClick(watch::kColCode);
    }
    h.PublicQuotes({{"600001", test::PublicQuoteAnswer(2, 0, 0)}, {"600002", test::PublicQuoteAnswer(3, 0, 0)}});
    h.watch().polling.StartMonitoring();
    h.workers.WaitIdle();
    std::string when = FormatDateTime(c.now, 1, 0, HourMode::TwentyFourHour);
    EXPECT_EQ(h.watch().polling.Monitoring(), c.goesOn) << when;
    EXPECT_EQ(h.form().Checked(kMonitorCheck), c.goesOn) << when;
    EXPECT_EQ(h.form().Caption(kMonitorCheck), c.goesOn ? "停止" : "监控") << when;
    if (c.rows && !c.goesOn) {
      EXPECT_EQ(h.watch().list.Row(0)->Code(), "600001") << "sorted by mark when monitoring ends";
    }
    h.watch().polling.StopMonitoring();
  }
}

// A file holding one code twice: the round asks once and fills both rows,
// and each row alerts by its own prices.
TEST_F(PollingTest, ARoundFillsEveryRowOfACode) {
  const std::filesystem::path file = WatchFile::PathIn(h.dir.Path());
  std::filesystem::create_directories(file.parent_path());
  WriteFileAtomically(file, Utf8ToGbk("序号,股票代码,股票名称,当前涨幅,最新价,提醒价,成交额,提醒3,标记,备注,提醒2\r\n"
                                      "1,600001,*ST甲,,,5,,3,,宽,4\r\n"
                                      "2,600001,*ST甲,,,9,,7,,紧,8\r\n"));
  h.watch().records.LoadWatchFile();
  h.PublicQuotes({{"600001", test::PublicQuoteAnswer(6, -1.5, 100000000.0)}});
  Round();
  EXPECT_EQ(h.server.RequestsTo(test::kPublicQuotePath).size(), 1u);
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(h.watch().list.Row(row)->Cell(watch::kColPrice), "6") << row;
    EXPECT_EQ(h.watch().list.Row(row)->Cell(watch::kColChange), "-1.5%") << row;
  }
  EXPECT_FALSE(h.watch().list.Row(0)->alerted);
  EXPECT_TRUE(h.watch().list.Row(1)->alerted);
  EXPECT_NE(h.shell.LogText().find("已跌破第三提醒价：7元 备注：紧"), std::string::npos);
  EXPECT_EQ(h.shell.LogText().find("备注：宽"), std::string::npos);
}

// A save reads the rows only once it holds the file: a newer change saved
// while an older save is writing lands after it, not under it.
TEST_F(PollingTest, ASaveWritesTheRowsAsTheyAreWhenItsTurnComes) {
  h.Add("600001", "1", "1", "1", "旧");
  std::thread newer;
  h.watch().file.SaveWatchFile(
      [&] {
        std::vector<WatchRow> older = h.watch().list.Snapshot();
        h.watch().list.EditRowByCode("600001", [](WatchList::RowEditor& row) { row.Write(watch::kColRemark, "新"); });
        newer = std::thread([&] { h.watch().records.SaveWatchFile(); });
        return older;
      },
      false);
  newer.join();
  std::vector<WatchRow> saved = ParseWatchFile(GbkToUtf8(ReadWholeFile(WatchFile::PathIn(h.dir.Path())).value_or("")));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].Cell(watch::kColRemark), "新");
}

TEST_F(PollingTest, RowClickShowsTheDistanceAndTheMovingAveragesFromEastMoney) {
  h.Add("600001", "10", "1", "1");
  h.watch().list.EditRowByCode("600001", [](WatchList::RowEditor& row) {
    row.Write(watch::kColName, "*ST甲");
    row.Write(watch::kColPrice, "11");
  });
  h.server.Answer("GET", test::kKlinePath, test::Reply(200, test::KlineAnswer(120)));
  h.watch().OnRowClicked(h.IdOf("600001"));
  h.workers.WaitIdle();
  EXPECT_EQ(h.form().Caption(kStatusBar1), "*ST甲的最新价 到提醒价需下跌:10% ");
  EXPECT_EQ(h.form().Caption(kStatusBar2),
            "MA均线：MA5:118  MA20:110.5  MA30:105.5  MA60:90.5    最小均线值：90.5");
  std::vector<test::RecordedRequest> klines = h.server.RequestsTo(test::kKlinePath);
  ASSERT_EQ(klines.size(), 1u);
  EXPECT_NE(klines[0].rawQuery.find("cb=&secid=1.600001&ut=" + h.endpoints.quoteToken), std::string::npos);
  EXPECT_NE(klines[0].rawQuery.find("&klt=101&fqt=1&end=20500101&lmt=120&_="), std::string::npos);
}

}  // namespace
}  // namespace kestrova
