// The delisting countdowns: the runs of a table of day sequences, the
// schedule of the daily pass, and a 600-stock market behind loopback fakes
// of the quote and K-line hosts, read back through the desktop's request,
// against a reference reading of the made-up days.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <set>

#include "DataServiceHarness.h"
#include "FactsFakes.h"
#include "MarketFixture.h"
#include "dataservice/sources/DelistSource.h"
#include "lines/ProgramApiRequests.h"
#include "riskboard/DelistCountdowns.h"

namespace kestrova {
namespace {

using namespace std::chrono_literals;
using dataservice::DelistSource;

TEST(DelistRunsTest, ThePassIsDueOnceAfterEachClose) {
  struct Case {
    const char* label;
    MarketTime now;
    std::string lastClose;
    bool settled;
  };
  const MarketTime monday = MakeMarketTime(2026, 12, 14);
  for (const Case& c : {Case{"Monday 15:04", monday + 15h + 4min, "2026-12-11", false},
                        Case{"Monday 15:05", monday + 15h + 5min, "2026-12-14", true},
                        Case{"Monday 08:59", monday + 8h + 59min, "2026-12-11", true},
                        Case{"Monday 09:00", monday + 9h, "2026-12-11", false},
                        Case{"Saturday noon", monday - 36h, "2026-12-11", true},
                        Case{"Sunday night", monday - 1h, "2026-12-11", true}}) {
    EXPECT_EQ(dataservice::LastCloseDay(c.now), c.lastClose) << c.label;
    EXPECT_EQ(dataservice::QuotesSettled(c.now), c.settled) << c.label;
  }
  EXPECT_EQ(dataservice::WeekdaysBetween("2026-12-11", "2026-12-14"), 0) << "a weekend is no gap";
  EXPECT_EQ(dataservice::WeekdaysBetween("2026-12-10", "2026-12-14"), 1);
}

class DelistMarketTest : public ::testing::Test {
 protected:
  static dataservice::DataServiceOptions QuickPacing() {
    dataservice::DataServiceOptions options;
    options.autoRefresh = false;
    options.pacing = PacingSettings{.pause = 1ms, .firstBackoff = 10ms, .maxBackoff = 50ms};
    return options;
  }

  DelistMarketTest() : h(QuickPacing()), market(MakeMarketTime(2026, 12, 15)) {
    const nlohmann::json page = nlohmann::json::parse(test::Fixture("eastmoney/quote_clist_market.json"));
    const nlohmann::json kline =
        nlohmann::json::parse(test::Fixture("eastmoney/quote_kline.json"))["sample_A_601872_daily_11fields"];
    h.quoteHost.Answer("GET", "/api/qt/clist/get", [this, page](const test::RecordedRequest&) {
      return test::Reply(200, market.Board(page, day).dump());
    });
    h.quoteHost.Answer("GET", "/api/qt/stock/kline/get", [this, kline](const test::RecordedRequest& request) {
      std::string secid = test::QueryValue(request, "secid");
      std::string code = secid.substr(secid.find('.') + 1);
      return test::Reply(200, market.Klines(kline, code, day, std::stoi(test::QueryValue(request, "lmt"))).dump());
    });
    // No share-capital history: each stock's count is today's.
    h.quoteHost.Answer("GET", "/securities/api/data/v1/get", test::Reply(200, test::DataCenterNoRowsAnswer()));
  }

  // After day `d`'s close.
  void CloseOf(std::size_t d) {
    day = d;
    std::optional<MarketTime> t = ParseDateTime(market.days[d]);
    h.desktop.clock.Set(*t + 15h + 10min);
  }

  DelistCountdowns Read() {
    FetchResult result = Send(h.desktop.web, DelistCountdownRequest(h.desktop.lines));
    return ReadDelistCountdowns(SuccessBody(result));
  }

  // What the page must list for day `d`: code -> days, -1 for a Beijing
  // stock below the floor (listed without a count).
  std::map<std::string, int> Expected(int kind, std::size_t d) const {
    std::map<std::string, int> expected;
    for (const test::MarketStock& s : market.stocks) {
      if (static_cast<int>(d) < s.listedFrom) {
        continue;
      }
      if (test::MarketFixture::Beijing(s.code)) {
        std::optional<double> close = test::MarketFixture::LastClose(s, d);
        bool below = kind == kFaceDelistKind ? *close < 1.0 : *close * s.shares < 3e8;
        if (below) {
          expected[s.code] = -1;
        }
        continue;
      }
      test::MarketFixture::Runs runs = market.ReferenceRuns(s, d);
      int days = kind == kFaceDelistKind ? runs.face : runs.value;
      if (days > 0) {
        expected[s.code] = days;
      }
    }
    return expected;
  }

  static std::map<std::string, int> Listed(const std::vector<RiskRow>& rows) {
    std::map<std::string, int> listed;
    int previous = 1 << 30;
    for (const RiskRow& row : rows) {
      int days = row[1] == "不计数" ? -1 : std::stoi(row[1]);
      EXPECT_LE(days, previous) << "the longest runs first";
      previous = days;
      if (days >= 0) {
        EXPECT_EQ(row[1], std::to_string(days) + "/20");
      }
      listed[row[5]] = days;
    }
    return listed;
  }

  void ExpectPageMatchesReference(std::size_t d) {
    DelistCountdowns countdowns = Read();
    EXPECT_EQ(countdowns.day, market.days[d]);
    for (int kind : {kFaceDelistKind, kValueDelistKind}) {
      std::map<std::string, int> expected = Expected(kind, d);
      EXPECT_GT(expected.size(), 10u) << "the fixture has runs of kind " << kind;
      EXPECT_EQ(Listed(DelistRiskRows(kind, countdowns)), expected) << "kind " << kind << " on " << market.days[d];
    }
  }

  test::DataServiceHarness h;
  test::MarketFixture market;
  std::size_t day = 0;
};

TEST_F(DelistMarketTest, ThePageListsTheReferenceRunsAndLaterDaysCostOnlyTheBoardPages) {
  h.StartService();
  const std::size_t first = market.days.size() - 2;
  CloseOf(first);
  ASSERT_TRUE(h.service->Delisting().Due(h.desktop.clock.Now()));

  DelistSource::PassResult cold = h.service->Delisting().RunPass();

  ASSERT_EQ(cold.outcome, DelistSource::Outcome::Counted) << h.LogText();
  EXPECT_TRUE(cold.rebuilt);
  std::set<std::string> near;
  for (const test::MarketStock& s : market.stocks) {
    if (!test::MarketFixture::Beijing(s.code) && market.NearAFloor(s, first)) {
      near.insert(s.code);
    }
  }
  std::set<std::string> asked;
  for (const test::RecordedRequest& r : h.quoteHost.RequestsTo("/api/qt/stock/kline/get")) {
    asked.insert(test::QueryValue(r, "secid").substr(2));
    EXPECT_EQ(test::QueryValue(r, "lmt"), "30");
    EXPECT_EQ(test::QueryValue(r, "fqt"), "0") << "the face value is read off the real close";
  }
  EXPECT_EQ(asked, near) << "K-lines for the stocks near a floor only";
  EXPECT_EQ(h.quoteHost.RequestsTo("/api/qt/stock/kline/get").size(), near.size()) << "one request each";
  EXPECT_EQ(h.quoteHost.RequestsTo("/api/qt/clist/get").size(), 6u) << "600 stocks, 100 a page";
  EXPECT_EQ(cold.boardRequests + cold.klineRequests, static_cast<int>(6 + near.size()));
  std::cout << "[ cold pass ] quote host " << cold.boardRequests << " requests, K-line host " << cold.klineRequests
            << " requests (" << near.size() << " stocks near a floor of 600)\n";
  ExpectPageMatchesReference(first);
  EXPECT_FALSE(h.service->Delisting().Due(h.desktop.clock.Now())) << "once a close";

  CloseOf(first + 1);
  DelistSource::PassResult warm = h.service->Delisting().RunPass();

  ASSERT_EQ(warm.outcome, DelistSource::Outcome::Counted);
  EXPECT_FALSE(warm.rebuilt);
  EXPECT_EQ(warm.boardRequests, 6);
  EXPECT_EQ(warm.klineRequests, 0);
  EXPECT_EQ(h.quoteHost.RequestsTo("/api/qt/stock/kline/get").size(), near.size()) << "no K-lines on a later day";
  std::cout << "[ later day ] quote host " << warm.boardRequests << " requests, K-line host " << warm.klineRequests
            << " requests\n";
  ExpectPageMatchesReference(first + 1);

  // A restart answers from the store and asks nothing new.
  const std::size_t before = h.quoteHost.Requests().size();
  h.StartService();
  EXPECT_FALSE(h.service->Delisting().Due(h.desktop.clock.Now()));
  ExpectPageMatchesReference(first + 1);
  EXPECT_EQ(h.quoteHost.Requests().size(), before);
}

TEST_F(DelistMarketTest, AHolidayCountsNothingAndAWrongKeyGetsNothing) {
  h.StartService();
  CloseOf(market.days.size() - 1);
  ASSERT_EQ(h.service->Delisting().RunPass().outcome, DelistSource::Outcome::Counted);
  const std::string body = SuccessBody(Send(h.desktop.web, DelistCountdownRequest(h.desktop.lines)));

  // The next weekday's board still shows the last close's quotes.
  h.desktop.clock.Advance(24h);
  ASSERT_TRUE(h.service->Delisting().Due(h.desktop.clock.Now()));
  DelistSource::PassResult holiday = h.service->Delisting().RunPass();

  EXPECT_EQ(holiday.outcome, DelistSource::Outcome::NoNewDay);
  EXPECT_EQ(holiday.klineRequests, 0);
  EXPECT_EQ(SuccessBody(Send(h.desktop.web, DelistCountdownRequest(h.desktop.lines))), body);
  EXPECT_FALSE(h.service->Delisting().Due(h.desktop.clock.Now()));

  h.desktop.endpoints.salt = "another";
  EXPECT_EQ(SuccessBody(Send(h.desktop.web, DelistCountdownRequest(h.desktop.lines))), "");
}

}  // namespace
}  // namespace kestrova
