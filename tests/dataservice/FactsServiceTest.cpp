// The company facts and the public quote through the running service: the
// desktop's own full list fetch and watchlist quote reader against it, the
// service fed by loopback fakes of the data center, the popularity service
// and the quote host.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <future>
#include <thread>

#include "FactsFakes.h"
#include "common/EastMoneyRequests.h"
#include "support/BatchQuoteFake.h"
#include "support/BoardFixture.h"
#include "dataservice/DataService.h"
#include "lines/ProgramApiRequests.h"
#include "research/PanelTexts.h"
#include "stlist/StColumns.h"
#include "watchlist/QuoteAnswers.h"

namespace kestrova {
namespace {

using namespace std::chrono_literals;
using dataservice::BoardListSource;
using nlohmann::json;

constexpr char kDataCenterPath[] = "/securities/api/data/v1/get";
constexpr char kPopularityPath[] = "/api/data/companyinfo";

// What the fake data center knows: per report, the rows of each SECUCODE;
// a stock it does not know gets the "no rows" envelope.
std::map<std::string, std::map<std::string, json>> CompanyRows() {
  json balance600002 = json::array({
      {{"REPORT_DATE", "2026-09-30 00:00:00"}, {"TOTAL_PARENT_EQUITY", 1537000000.0}, {"OPINION_TYPE", nullptr}},
      {{"REPORT_DATE", "2026-06-30 00:00:00"}, {"TOTAL_PARENT_EQUITY", 1602000000.0}, {"OPINION_TYPE", nullptr}},
      {{"REPORT_DATE", "2026-03-31 00:00:00"}, {"TOTAL_PARENT_EQUITY", 1650000000.0}, {"OPINION_TYPE", nullptr}},
      {{"REPORT_DATE", "2025-12-31 00:00:00"}, {"TOTAL_PARENT_EQUITY", 1700000000.0},
       {"OPINION_TYPE", "带强调事项段的无保留意见"}},
  });
  json org000001 = test::OrgInfoRow();
  org000001["SECUCODE"] = "000001.SZ";
  org000001["ORG_NAME"] = "老一股份有限公司";
  org000001["ACTUAL_HOLDER"] = nullptr;
  return {
      {"RPT_F10_BASIC_ORGINFO",
       {{"600002.SH", json::array({{{"SECUCODE", "600002.SH"},
                                    {"ORG_NAME", "老二股份有限公司"},
                                    {"EM2016", "医药生物-化学制药-化学制剂"},
                                    {"INDUSTRYCSRC1", "制造业-医药制造业"},
                                    {"ACTUAL_HOLDER", "张某某"}}})},
        {"000001.SZ", json::array({org000001})}}},
      {"RPT_F10_FINANCE_MAINFINADATA",
       {{"600002.SH", json::array({{{"REPORT_DATE", "2026-09-30 00:00:00"},
                                    {"REPORT_DATE_NAME", "2026三季报"},
                                    {"PARENTNETPROFIT", -406780000.0},
                                    {"ZCFZL", 115.2913}}})}}},
      {"RPT_F10_FINANCE_GBALANCE", {{"600002.SH", balance600002}}},
      {"RPT_F10_EH_HOLDERNUM",
       {{"600002.SH", json::array({{{"END_DATE", "2026-09-30 00:00:00"}, {"HOLDER_TOTAL_NUM", 35439}}})}}},
      {"RPT_F10_EH_FREEHOLDERS",
       {{"600002.SH", json::array({{{"END_DATE", "2026-09-30 00:00:00"}, {"HOLDER_RANK", 1},
                                    {"HOLDER_NAME", "某投资公司"}, {"FREE_HOLDNUM_RATIO", 30.12}},
                                   {{"END_DATE", "2026-09-30 00:00:00"}, {"HOLDER_RANK", 2},
                                    {"HOLDER_NAME", "某基金"}, {"FREE_HOLDNUM_RATIO", 8.43}}})}}},
  };
}

dataservice::DataServiceOptions FastOptions() {
  dataservice::DataServiceOptions options;
  options.autoRefresh = false;
  options.pacing = PacingSettings{.pause = 5ms, .firstBackoff = 10ms, .maxBackoff = 20ms, .refusalsForBan = 3,
                                  .banMinimum = 0ms};
  options.facts.retryAfter = 10min;
  options.facts.restAfterTrouble = 20min;
  options.facts.failuresToRest = 100;
  return options;
}

struct FactsHarness {
  explicit FactsHarness(dataservice::DataServiceOptions base = FastOptions()) : options(std::move(base)) {
    options.dataDir = desktop.dir.Path() / "service";
    desktop.clock.Set(MakeMarketTime(2026, 12, 14, 17, 0, 0));  // a Monday, after the day's close
    quoteHost.Answer("GET", "/api/qt/clist/get", test::Reply(200, test::Fixture("eastmoney/quote_clist_st_board.json")));
    dataCenter.Answer("GET", kDataCenterPath, [rows = CompanyRows()](const test::RecordedRequest& request) {
      return test::DataCenterAnswerFor(request, rows);
    });
    AnswerPopularity({{"600002", 3200}, {"000001", 800}});
  }
  ~FactsHarness() { service.reset(); }

  // Ranks by code; a stock without one gets the empty answer.
  void AnswerPopularity(std::map<std::string, int> ranks) {
    companyInfo.Answer("GET", kPopularityPath, [ranks](const test::RecordedRequest& request) {
      json data = json::parse(test::QueryValue(request, "data"));
      auto rank = ranks.find(data["args"]["stockCodeWithoutMarket"].get<std::string>());
      return test::Reply(200, rank == ranks.end() ? std::string()
                                                  : test::PopularityAnswer("人气排名第[highlight]" +
                                                                           std::to_string(rank->second) +
                                                                           "[/highlight]名"));
    });
  }

  void StartService() {
    service.reset();
    Endpoints e;
    e.salt = "T3stSalt#01";
    e.account = "club-7";
    e.quoteBase = quoteHost.BaseUrl();
    e.dataCenterBase = dataCenter.BaseUrl();
    e.dataCenterWebBase = dataCenter.BaseUrl();
    e.companyInfoBase = companyInfo.BaseUrl();
    service = std::make_unique<dataservice::DataService>(e, desktop.clock, options, [this](const std::string& line) {
      std::lock_guard lock(logMutex);
      log += line + "\n";
    });
    ASSERT_TRUE(service->Start());
    desktop.endpoints.salt = e.salt;
    desktop.endpoints.account = e.account;
    desktop.endpoints.apiPort = service->Port();
    desktop.endpoints.fullListUrl = service->BaseUrl() + "/api/stlist.php?api_key=";
    desktop.endpoints.publicDataBase = service->BaseUrl();
  }

  std::string LogText() {
    std::lock_guard lock(logMutex);
    return log;
  }

  StRow DesktopRow(const std::string& code) {
    int row = desktop.list.FindRowByCode(code);
    EXPECT_GE(row, 0) << code;
    return row >= 0 ? *desktop.list.Row(row) : StRow{};
  }

  test::FakeHttpServer quoteHost;
  test::FakeHttpServer dataCenter;
  test::FakeHttpServer companyInfo;
  test::StListHarness desktop;
  dataservice::DataServiceOptions options;
  std::unique_ptr<dataservice::DataService> service;
  std::mutex logMutex;
  std::string log;
};

TEST(FactsServiceTest, FullListShowsTheFactsAsTheDesktopShowsThem) {
  FactsHarness h;
  h.StartService();
  ASSERT_EQ(h.service->RefreshNow(), BoardListSource::Outcome::Stored);
  EXPECT_EQ(h.service->Progress().factsDone, 0);

  dataservice::FactsSource::RoundResult round = h.service->FactsNow();

  EXPECT_EQ(round.stocksAsked, 5);
  EXPECT_EQ(round.stocksFailed, 0);
  // One request a report for all five stocks; the four stocks without rows
  // of recent dates in the four reports that keep history are asked once
  // each for their whole history; the popularity per stock.
  EXPECT_EQ(round.requests, 5 + 4 * 4 + 5);
  std::vector<test::RecordedRequest> asked = h.dataCenter.RequestsTo(kDataCenterPath);
  ASSERT_EQ(asked.size(), 21u);
  std::size_t batches = 0;
  for (const test::RecordedRequest& request : asked) {
    batches += test::SecuCodesOfFilter(test::QueryValue(request, "filter")).size() == 5 ? 1 : 0;
  }
  EXPECT_EQ(batches, 5u) << "one batch of all five stocks a report";
  EXPECT_EQ(h.companyInfo.RequestsTo(kPopularityPath).size(), 5u);
  EXPECT_EQ(h.service->Progress().factsDone, 5) << "no rows is an answer too";
  EXPECT_EQ(h.service->FactsNow().requests, 0) << "once a facts day";
  ASSERT_EQ(h.service->RefreshNow(), BoardListSource::Outcome::Stored) << "a board refresh keeps the facts";

  h.desktop.FetchAll();

  StRow r = h.DesktopRow("600002");
  EXPECT_EQ(r.cells[kColCompanyName], "老二股份有限公司");
  EXPECT_EQ(r.cells[kColIndustry], "医药生物-化学制药-化学制剂");
  EXPECT_EQ(r.cells[kColController], "张某某");
  EXPECT_EQ(r.cells[kColNetAssets], "15.37");
  EXPECT_EQ(r.cells[kColLatestReport], "2026三季报");
  EXPECT_EQ(r.cells[kColDebtRatio], "115.29%");
  EXPECT_EQ(r.cells[kColNetProfit], "-4.0678");
  EXPECT_EQ(r.cells[kColHolderCount], "35439户");
  EXPECT_EQ(r.cells[kColAuditOpinion], "带强调事项段的无保留意见");
  EXPECT_EQ(r.cells[kColPopularity], "3200");
  HolderEntries holders = HolderEntriesOf(r.cells[kColTopHolders]);
  EXPECT_EQ(holders.figure, "38.55");
  EXPECT_EQ(holders.holders, (std::vector<std::string>{"某投资公司(30.12%)", "某基金(8.43%)"}));
  EXPECT_EQ(DigestText(r.cells[kColAuditOpinion], r.cells[kColHolderCount], r.cells[kColIndustry], "..."),
            "审计意见:带强调事项段的无保留意见 \r\n\r\n股东人数:35439户 \r\n\r\n医药生物-化学制药-化学制剂 \r\n\r\n...");

  StRow one = h.DesktopRow("000001");
  EXPECT_EQ(one.cells[kColCompanyName], "老一股份有限公司");
  EXPECT_EQ(one.cells[kColController], "无") << "no controller known";
  EXPECT_EQ(one.cells[kColPopularity], "800");
  StRow none = h.DesktopRow("300005");
  for (int column : {kColCompanyName, kColIndustry, kColLatestReport, kColDebtRatio, kColHolderCount,
                     kColAuditOpinion, kColTopHolders}) {
    EXPECT_EQ(none.cells[column], "") << "column " << column;
  }
  for (int column : {kColNetAssets, kColNetProfit}) {
    EXPECT_EQ(none.cells[column], "--") << "no rows is no figure, not 0; column " << column;
  }
  EXPECT_EQ(none.cells[kColPopularity], "0");
}

TEST(FactsServiceTest, AFailingHostKeepsTheStoredFactsAndIsAskedAgainLaterThatDay) {
  FactsHarness h;
  h.StartService();
  ASSERT_EQ(h.service->RefreshNow(), BoardListSource::Outcome::Stored);
  ASSERT_EQ(h.service->FactsNow().stocksFailed, 0);

  // The next facts day: the data center is down, the popularity has moved.
  h.desktop.clock.Advance(24h);
  h.dataCenter.Answer("GET", kDataCenterPath, test::Reply(502, "<html>bad gateway</html>"));
  h.AnswerPopularity({{"600002", 2900}});
  EXPECT_EQ(h.service->Progress().factsDone, 0) << "a new facts day";

  dataservice::FactsSource::RoundResult failed = h.service->FactsNow();
  EXPECT_EQ(failed.stocksFailed, 5);
  EXPECT_EQ(h.service->Progress().factsDone, 0);
  h.desktop.FetchAll();
  StRow r = h.DesktopRow("600002");
  EXPECT_EQ(r.cells[kColCompanyName], "老二股份有限公司") << "stored facts stay";
  EXPECT_EQ(r.cells[kColNetAssets], "15.37");
  EXPECT_EQ(r.cells[kColPopularity], "2900") << "what did answer is stored";

  EXPECT_EQ(h.service->FactsNow().requests, 0) << "not again at once";
  h.desktop.clock.Advance(10min);
  std::size_t popularityBefore = h.companyInfo.RequestsTo(kPopularityPath).size();
  h.dataCenter.Answer("GET", kDataCenterPath, test::Reply(200, test::DataCenterNoRowsAnswer()));

  dataservice::FactsSource::RoundResult retried = h.service->FactsNow();

  // Only the parts still missing: one batch each, and as each batch answers
  // "no rows" as a whole, each of its five stocks alone.
  EXPECT_EQ(retried.requests, 5 * (1 + 5));
  EXPECT_EQ(h.companyInfo.RequestsTo(kPopularityPath).size(), popularityBefore);
  EXPECT_EQ(h.service->Progress().factsDone, 5);
}

TEST(FactsServiceTest, ABatchAnsweredNoRowsAsAWholeKeepsTheFiguresUntilEachStockSaysSoAlone) {
  FactsHarness h;
  h.StartService();
  ASSERT_EQ(h.service->RefreshNow(), BoardListSource::Outcome::Stored);
  ASSERT_EQ(h.service->FactsNow().stocksFailed, 0);
  h.desktop.FetchAll();
  ASSERT_EQ(h.DesktopRow("000001").cells[kColCompanyName], "老一股份有限公司");
  const StRow before = h.DesktopRow("600002");

  // The next facts day: every request for several stocks answers "no rows";
  // asked alone, 600002 still has its rows and 000001 has lost its profile.
  h.desktop.clock.Advance(24h);
  std::map<std::string, std::map<std::string, json>> rows = CompanyRows();
  rows["RPT_F10_BASIC_ORGINFO"].erase("000001.SZ");
  h.dataCenter.Answer("GET", kDataCenterPath, [rows](const test::RecordedRequest& request) {
    if (test::SecuCodesOfFilter(test::QueryValue(request, "filter")).size() > 1) {
      return test::Reply(200, test::DataCenterNoRowsAnswer());
    }
    return test::DataCenterAnswerFor(request, rows);
  });
  const std::size_t askedBefore = h.dataCenter.RequestsTo(kDataCenterPath).size();

  dataservice::FactsSource::RoundResult round = h.service->FactsNow();

  h.desktop.FetchAll();
  StRow r = h.DesktopRow("600002");
  for (int column : {kColCompanyName, kColIndustry, kColController, kColNetAssets, kColLatestReport, kColDebtRatio,
                     kColNetProfit, kColHolderCount, kColAuditOpinion, kColTopHolders}) {
    EXPECT_FALSE(r.cells[column].empty()) << "column " << column;
    EXPECT_EQ(r.cells[column], before.cells[column]) << "column " << column;
  }
  EXPECT_EQ(round.stocksFailed, 0);
  EXPECT_EQ(h.service->Progress().factsDone, 5);
  std::vector<test::RecordedRequest> asked = h.dataCenter.RequestsTo(kDataCenterPath);
  EXPECT_EQ(asked.size() - askedBefore, 5u * (1 + 5)) << "a batch a report, then its five stocks alone";
  for (std::size_t i = askedBefore; i < asked.size(); ++i) {
    const std::string filter = test::QueryValue(asked[i], "filter");
    if (test::SecuCodesOfFilter(filter).size() == 1) {
      EXPECT_EQ(filter.find(">="), std::string::npos) << "alone over the whole history: " << filter;
    }
  }
  EXPECT_EQ(h.DesktopRow("000001").cells[kColCompanyName], "") << "its own request said no rows";
}

TEST(FactsServiceTest, ARestartAsksAtOnceOnlyWhatTheDayStillLacks) {
  FactsHarness h;
  h.StartService();
  ASSERT_EQ(h.service->RefreshNow(), BoardListSource::Outcome::Stored);
  h.dataCenter.Answer("GET", kDataCenterPath, test::Reply(502, ""));
  ASSERT_EQ(h.service->FactsNow().stocksFailed, 5);
  ASSERT_EQ(h.service->FactsNow().requests, 0) << "the failed ones wait";
  h.dataCenter.Answer("GET", kDataCenterPath, test::Reply(200, test::DataCenterNoRowsAnswer()));

  h.StartService();
  dataservice::FactsSource::RoundResult round = h.service->FactsNow();

  EXPECT_EQ(round.requests, 5 * (1 + 5)) << "at once, and without the popularity already in";
  EXPECT_EQ(h.companyInfo.RequestsTo(kPopularityPath).size(), 5u);
  EXPECT_EQ(h.service->Progress().factsDone, 5);
}

TEST(FactsServiceTest, ABatchCutOffByThePageIsAskedAgainInHalvesNeverReadAsNoRows) {
  FactsHarness h;
  // 20 stocks with ten free-float holders each; one of them with a long
  // history, so that its batch of ten holds more rows than the page.
  const nlohmann::json recorded = nlohmann::json::parse(test::Fixture("eastmoney/quote_clist_st_board.json"));
  const nlohmann::json board = test::StBoardOf(recorded, 20);
  h.quoteHost.Answer("GET", "/api/qt/clist/get", test::Reply(200, board.dump()));
  std::map<std::string, std::map<std::string, json>> rows = CompanyRows();
  const std::string longHistory = board["data"]["diff"][2]["f12"];
  for (const json& stock : board["data"]["diff"]) {
    const std::string code = stock["f12"];
    json holders = json::array();
    const int periods = code == longHistory ? 46 : 1;
    for (int period = 0; period < periods; ++period) {
      for (int rank = 1; rank <= 10; ++rank) {
        holders.push_back({{"END_DATE", period == 0 ? "2026-09-30 00:00:00" : "2016-06-30 00:00:00"},
                           {"HOLDER_RANK", rank},
                           {"HOLDER_NAME", "股东" + code + "-" + std::to_string(rank)},
                           {"FREE_HOLDNUM_RATIO", 1.0}});
      }
    }
    rows["RPT_F10_EH_FREEHOLDERS"][SecuCode(code)] = holders;
  }
  h.dataCenter.Answer("GET", kDataCenterPath, [rows](const test::RecordedRequest& request) {
    return test::DataCenterAnswerFor(request, rows);
  });
  h.StartService();
  ASSERT_EQ(h.service->RefreshNow(), BoardListSource::Outcome::Stored);

  h.service->FactsNow();

  std::vector<std::size_t> batchSizes;
  for (const test::RecordedRequest& request : h.dataCenter.RequestsTo(kDataCenterPath)) {
    if (test::QueryValue(request, "reportName") == "RPT_F10_EH_FREEHOLDERS") {
      batchSizes.push_back(test::SecuCodesOfFilter(test::QueryValue(request, "filter")).size());
    }
  }
  ASSERT_GE(batchSizes.size(), 4u);
  EXPECT_EQ(batchSizes[0], 10u);
  EXPECT_EQ(batchSizes[1], 5u) << "the cut-off batch again, in halves";
  EXPECT_NE(std::find(batchSizes.begin(), batchSizes.end(), 5u), batchSizes.end());
  h.desktop.FetchAll();
  for (const json& stock : board["data"]["diff"]) {
    const std::string code = stock["f12"];
    HolderEntries holders = HolderEntriesOf(h.DesktopRow(code).cells[kColTopHolders]);
    EXPECT_EQ(holders.holders.size(), 10u) << code << ": its own newest period, never \"no rows\"";
  }
  EXPECT_EQ(h.service->Progress().factsDone, 20);
}

TEST(FactsServiceTest, TheFactsThreadStartsWhenTheBoardGivesAUniverse) {
  dataservice::DataServiceOptions options = FastOptions();
  options.autoRefresh = true;
  FactsHarness h(options);
  h.StartService();
  ASSERT_TRUE(h.companyInfo.WaitForRequests(5, 20s));
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (h.service->Progress().factsDone < 5 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(h.service->Progress().factsDone, 5);
  EXPECT_EQ(h.service->Progress().stocks, 5);
}

// The desktop polls the progress every second on its window thread: it is
// read from memory, never from the store, so a write that waits for the
// file (here behind another connection's write lock) holds nobody up.
TEST(FactsServiceTest, ProgressAnswersWhileAWriteHoldsTheStore) {
  FactsHarness h;
  h.StartService();
  ASSERT_EQ(h.service->RefreshNow(), BoardListSource::Outcome::Stored);
  ASSERT_EQ(h.service->FactsNow().stocksFailed, 0);

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((h.options.dataDir / dataservice::kDataStoreFileName).string().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::promise<void> writing;
  std::thread writer([&] {
    writing.set_value();
    // Holds the store's lock until the other connection lets go.
    h.service->Store().MarkFactParts("600002", "2026-12-15", dataservice::kFactOrg);
  });
  writing.get_future().wait();
  const auto before = std::chrono::steady_clock::now();
  dataservice::ServiceProgress progress = h.service->Progress();
  const auto took = std::chrono::steady_clock::now() - before;
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  writer.join();
  sqlite3_close(other);

  EXPECT_LT(took, 1s);
  EXPECT_EQ(progress.stocks, 5);
  EXPECT_EQ(progress.factsDone, 5);
}

TEST(FactsServiceTest, ABannedHostPausesTheRoundWithAReasonInTheLog) {
  FactsHarness h;
  h.StartService();
  ASSERT_EQ(h.service->RefreshNow(), BoardListSource::Outcome::Stored);
  h.dataCenter.Answer("GET", kDataCenterPath, test::Reply(403, ""));

  dataservice::FactsSource::RoundResult round = h.service->FactsNow();

  EXPECT_TRUE(round.rested);
  EXPECT_EQ(h.dataCenter.RequestsTo(kDataCenterPath).size(), 3u) << "three refusals, then the round rests";
  EXPECT_NE(h.LogText().find("company facts round paused"), std::string::npos) << h.LogText();
  EXPECT_NE(h.LogText().find("paused until 17:20"), std::string::npos) << "after the rest of 20 minutes";
  EXPECT_NE(h.LogText().find("banned after HTTP 403"), std::string::npos);
  EXPECT_EQ(h.service->FactsNow().requests, 0) << "resting";

  h.desktop.clock.Advance(21min);
  h.dataCenter.Answer("GET", kDataCenterPath, test::Reply(200, test::DataCenterNoRowsAnswer()));
  h.service->FactsNow();
  EXPECT_EQ(h.service->Progress().factsDone, 5) << "after the rest the round goes on";
}

TEST(FactsServiceTest, NeverTwoRequestsInFlightToOneHost) {
  dataservice::DataServiceOptions options = FastOptions();
  options.quoteFreshFor = 0ms;
  FactsHarness h(options);
  h.StartService();
  ASSERT_EQ(h.service->RefreshNow(), BoardListSource::Outcome::Stored);
  constexpr auto kAnswerTime = 15ms;
  for (test::FakeHttpServer* host : {&h.dataCenter, &h.companyInfo}) {
    host->Answer("GET", host == &h.dataCenter ? kDataCenterPath : kPopularityPath, [&](const test::RecordedRequest&) {
      test::ScriptedAnswer answer = test::Reply(200, test::DataCenterNoRowsAnswer());
      answer.delay = kAnswerTime;
      return answer;
    });
  }
  h.quoteHost.Answer("GET", test::kBatchQuotePath, [&](const test::RecordedRequest& request) {
    std::map<std::string, test::BatchQuoteValues> known;
    for (const char* code : {"600002", "000001", "688004", "300005"}) {
      known[code] = {12.43, 0.24, 382298576.0};
    }
    test::ScriptedAnswer answer = test::Reply(200, test::BatchQuoteAnswer(request, known));
    answer.delay = kAnswerTime;
    return answer;
  });

  // The facts round and four desktops polling quotes, all at once.
  std::future<dataservice::FactsSource::RoundResult> round =
      std::async(std::launch::async, [&] { return h.service->FactsNow(); });
  std::vector<std::future<std::string>> quotes;
  for (const char* code : {"600002", "000001", "688004", "300005"}) {
    quotes.push_back(std::async(std::launch::async, [&, code] {
      return SuccessBody(Send(h.desktop.web, PublicBidAskRequest(h.desktop.lines, code)));
    }));
  }
  for (auto& quote : quotes) {
    EXPECT_FALSE(quote.get().empty());
  }
  EXPECT_EQ(round.get().requests, 5 * (1 + 5) + 5);

  for (auto [host, path] : {std::pair{&h.dataCenter, kDataCenterPath}, std::pair{&h.companyInfo, kPopularityPath},
                            std::pair{&h.quoteHost, test::kBatchQuotePath}}) {
    std::vector<std::chrono::steady_clock::time_point> at = host->ArrivalTimes(path);
    ASSERT_FALSE(at.empty()) << path;
    for (std::size_t i = 1; i < at.size(); ++i) {
      EXPECT_GE(at[i] - at[i - 1], kAnswerTime) << path << ": request " << i << " came before the previous answer";
    }
  }
}

TEST(FactsServiceTest, WatchlistReadsThePublicQuote) {
  FactsHarness h;
  h.StartService();
  std::map<std::string, test::BatchQuoteValues> known{{"601238", {12.43, 0.24, 382298576.0}},
                                                      {"600002", {"-", "-", "-"}}};
  h.quoteHost.Answer("GET", test::kBatchQuotePath, [&known](const test::RecordedRequest& request) {
    return test::Reply(200, test::BatchQuoteAnswer(request, known));
  });
  auto ask = [&](const std::string& symbol) {
    return SuccessBody(Send(h.desktop.web, PublicBidAskRequest(h.desktop.lines, symbol)));
  };

  std::string body = ask("601238");
  std::optional<WatchQuote> quote = ReadPublicQuote(body);
  ASSERT_TRUE(quote) << body;
  EXPECT_EQ(quote->priceText, "12.43");
  EXPECT_EQ(quote->changeText, "0.24");
  EXPECT_EQ(quote->turnoverText, "3.823") << "382298576 yuan in units of 100 million, 4 decimals";
  json items = json::parse(body);
  ASSERT_EQ(items.size(), 36u);
  EXPECT_EQ(items[20]["item"], "最新");
  EXPECT_TRUE(items[0]["value"].is_null()) << "a value the batched quote lacks";

  EXPECT_EQ(ask("601238"), body);
  std::vector<test::RecordedRequest> asked = h.quoteHost.RequestsTo(test::kBatchQuotePath);
  ASSERT_EQ(asked.size(), 1u) << "the second desktop's poll is answered from the last few seconds";
  EXPECT_EQ(test::AskedSecIds(asked[0]), std::vector<std::string>{"1.601238"});
  EXPECT_EQ(test::QueryValue(asked[0], "fltt"), "2");

  for (const char* symbol : {"", "60123", "6012380", "60123a", "../etc"}) {
    EXPECT_TRUE(ask(symbol).empty()) << symbol;
  }
  EXPECT_EQ(h.quoteHost.RequestsTo(test::kBatchQuotePath).size(), 1u) << "no request for a symbol that is no code";
  EXPECT_FALSE(ReadPublicQuote(ask("600002"))) << "no price: the row is skipped";
  EXPECT_TRUE(ask("000001").empty()) << "a stock the answer leaves out";

  // A quote host that refuses: once the pacer counts it as banned, a poll is
  // answered empty at once instead of waiting in the banned family's queue,
  // and the desktop does not ask East Money itself after that answer.
  h.quoteHost.Answer("GET", test::kBatchQuotePath, test::Reply(403, ""));
  for (const char* code : {"000002", "000004", "000006"}) {
    EXPECT_TRUE(ask(code).empty()) << code;
  }
  std::size_t refused = h.quoteHost.RequestsTo(test::kBatchQuotePath).size();
  EXPECT_TRUE(ask("000008").empty());
  EXPECT_EQ(h.quoteHost.RequestsTo(test::kBatchQuotePath).size(), refused);
}

// A desktop's round through the service: twenty codes cost one request to
// the quote host, and stocks of the ST board none at all.
TEST(FactsServiceTest, AWatchlistRoundCostsOneQuoteRequestAndTheBoardsStocksNone) {
  FactsHarness h;
  json board = json::parse(test::Fixture("eastmoney/quote_clist_st_board.json"));
  for (json& row : board["data"]["diff"]) {
    row["f5"] = 1200;
    row["f6"] = 9.5e7;
  }
  h.quoteHost.Answer("GET", "/api/qt/clist/get", test::Reply(200, board.dump()));
  h.StartService();
  ASSERT_EQ(h.service->RefreshNow(), BoardListSource::Outcome::Stored);
  std::map<std::string, test::BatchQuoteValues> known;
  std::vector<std::string> codes;
  for (int i = 1; i <= 20; ++i) {
    codes.push_back("6010" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    known[codes.back()] = {4.0 + i, 1.5, 2.0e8};
  }
  h.quoteHost.Answer("GET", test::kBatchQuotePath, [&known](const test::RecordedRequest& request) {
    return test::Reply(200, test::BatchQuoteAnswer(request, known));
  });

  std::map<std::string, WatchQuote> quotes =
      ReadPublicQuotes(SuccessBody(Send(h.desktop.web, PublicQuotesRequest(h.desktop.lines, codes))));
  std::vector<test::RecordedRequest> asked = h.quoteHost.RequestsTo(test::kBatchQuotePath);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(test::AskedSecIds(asked[0]).size(), 20u);
  ASSERT_EQ(quotes.size(), 20u);
  EXPECT_EQ(quotes.at("601020").priceText, "24");

  quotes = ReadPublicQuotes(
      SuccessBody(Send(h.desktop.web, PublicQuotesRequest(h.desktop.lines, {"600002", "000001", "000003"}))));
  EXPECT_EQ(h.quoteHost.RequestsTo(test::kBatchQuotePath).size(), 1u) << "the board's stocks cost no request";
  ASSERT_EQ(quotes.size(), 2u) << "the suspended stock has no price on the board";
  EXPECT_EQ(quotes.at("600002").priceText, "3.46");
  EXPECT_EQ(quotes.at("000001").turnoverText, "0.95");
}

}  // namespace
}  // namespace kestrova
