// What East Money's hosts see of the program's manners, against loopback
// fakes: a family's requests on kept connections, redirects handled by the
// queue, and the header lines of a browser.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/BatchQuotes.h"
#include "common/EastMoneyRequests.h"
#include "common/HostPacer.h"
#include "support/FakeHttpServer.h"

namespace kestrova {
namespace {

using namespace std::chrono_literals;
using test::FakeHttpServer;
using test::Reply;

// Jumps to whatever moment a wait asks for: nothing sleeps.
class JumpingClock final : public PacingClock {
 public:
  TimePoint Now() const override { return now_; }
  void WaitUntil(std::unique_lock<std::mutex>&, std::condition_variable&, TimePoint until) override {
    now_ = std::max(now_, until);
  }

 private:
  TimePoint now_{};
};

PacingSettings QuoteFamilyOn(const FakeHttpServer& server) {
  PacingSettings settings;
  settings.pause = 100ms;
  settings.firstBackoff = 2000ms;
  settings.emptyAnswerIsFailure = true;
  settings.families = {{"quote", "行情", {PacedHostOf(server.BaseUrl())},
                        {.pause = 300ms, .jitter = 0ms, .perMinute = 50, .perFiveMinutes = 100}}};
  return settings;
}

ServiceRequest Get(const std::string& url) {
  ServiceRequest request;
  request.request.url = url;
  request.request.timeoutSeconds = 5;
  return request;
}

std::set<int> ConnectionsSeen(const FakeHttpServer& server) {
  std::set<int> ports;
  for (const test::RecordedRequest& request : server.Requests()) {
    ports.insert(request.remotePort);
  }
  return ports;
}

TEST(KeptConnectionsTest, AFamilysRequestsShareKeptConnections) {
  FakeHttpServer quotes;
  quotes.Answer("GET", "/api/qt/clist/get", Reply(200, R"({"rc":0,"data":{"total":0,"diff":[]}})"));
  WebFetch web;
  JumpingClock clock;
  HostPacer pacer([&web](const ServiceRequest& r) { return Send(web, r); }, QuoteFamilyOn(quotes), nullptr, clock);
  constexpr int kRequests = 8;
  for (int i = 1; i <= kRequests; ++i) {
    EXPECT_TRUE(pacer.PacedSend(Get(quotes.BaseUrl() + "/api/qt/clist/get?pn=" + std::to_string(i))).ok) << i;
  }
  ASSERT_EQ(quotes.Requests().size(), static_cast<std::size_t>(kRequests));
  // The fake closes a connection after five requests: two in all.
  EXPECT_LE(ConnectionsSeen(quotes).size(), 2u);

  // Outside the queue every call still has a connection of its own.
  FakeHttpServer other;
  other.Answer("GET", "/feed", Reply(200, "{}"));
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(Send(web, Get(other.BaseUrl() + "/feed")).ok);
  }
  EXPECT_EQ(ConnectionsSeen(other).size(), 3u);
}

TEST(KeptConnectionsTest, RedirectsWithinEastMoneyStopAndElsewhereCountAgainstTheFamily) {
  FakeHttpServer quotes;
  FakeHttpServer elsewhere;
  test::ScriptedAnswer toOwnHost = Reply(302, "");
  toOwnHost.headers = {{"Location", quotes.BaseUrl() + "/check"}};
  test::ScriptedAnswer away = Reply(302, "");
  away.headers = {{"Location", elsewhere.BaseUrl() + "/page"}};
  quotes.Answer("GET", "/api/qt/stock/get", toOwnHost);
  quotes.Answer("GET", "/api/qt/clist/get", away);
  quotes.Answer("GET", "/check", Reply(200, "check page"));
  elsewhere.Answer("GET", "/page", Reply(200, R"({"rc":0})"));
  WebFetch web;
  JumpingClock clock;
  std::vector<std::string> log;
  HostPacer pacer([&web](const ServiceRequest& r) { return Send(web, r); }, QuoteFamilyOn(quotes),
                  [&log](const std::string& line) { log.push_back(line); }, clock);
  const std::string host = PacedHostOf(quotes.BaseUrl());

  for (int i = 0; i < 2; ++i) {
    FetchResult stopped = pacer.PacedSend(Get(quotes.BaseUrl() + "/api/qt/stock/get"));
    EXPECT_EQ(stopped.status, 302);
    EXPECT_EQ(SuccessBody(stopped), "");
  }
  EXPECT_TRUE(quotes.RequestsTo("/check").empty()) << "a redirect to East Money's own host is not followed";
  ASSERT_EQ(log.size(), 1u) << "said once";
  EXPECT_NE(log[0].find(quotes.BaseUrl() + "/check"), std::string::npos);

  const int budgetBefore = pacer.BudgetLeft(host);
  FetchResult followed = pacer.PacedSend(Get(quotes.BaseUrl() + "/api/qt/clist/get"));
  EXPECT_EQ(followed.status, 200);
  EXPECT_EQ(elsewhere.RequestsTo("/page").size(), 1u);
  EXPECT_EQ(budgetBefore - pacer.BudgetLeft(host), 2) << "the request and the step elsewhere";
}

TEST(KeptConnectionsTest, RequestsWithoutFixedHeaderLinesLookLikeABrowserOfTheirPage) {
  FakeHttpServer host;
  for (const char* path : {"/api/data/companyinfo", "/api/qt/stock/kline/get", "/securities/api/data/v1/get",
                           "/comm/wap/getListInfo", "/api/qt/stock/get"}) {
    host.Answer("GET", path, Reply(200, "{}"));
  }
  Endpoints e;
  e.companyInfoBase = e.historyBase = e.dataCenterBase = e.newsListBase = e.quoteBase = host.BaseUrl();
  const MarketTime now = MakeMarketTime(2026, 12, 14, 10, 0, 0);
  struct Case {
    const char* name;
    ServiceRequest request;
    std::string referer;
  };
  const Case cases[] = {
      {"popularity", PopularityRankQuery(e, "600123"), "https://emh5.eastmoney.com/"},
      {"K-lines", KlineHistoryRequest(e, "600123", now), "https://quote.eastmoney.com/"},
      {"core themes", CoreThemeQuery(e, "600123"), "https://emweb.securities.eastmoney.com/"},
      {"news list", NewsListRequest(e, "600123", now), "https://quote.eastmoney.com/"},
      {"batched quote", BatchQuoteRequest(e, {"600123"}), "https://quote.eastmoney.com/"},
  };
  WebFetch web;
  for (const Case& c : cases) {
    ASSERT_TRUE(Send(web, c.request).ok) << c.name;
    const test::RecordedRequest seen = host.Requests().back();
    EXPECT_NE(seen.Header("User-Agent").find("Chrome/142"), std::string::npos) << c.name;
    EXPECT_EQ(seen.Header("User-Agent").find("MSIE"), std::string::npos) << c.name;
    EXPECT_EQ(seen.Header("Sec-Ch-Ua-Platform"), "\"Windows\"") << c.name;
    EXPECT_EQ(seen.Header("Referer"), c.referer) << c.name;
  }
}

TEST(KeptConnectionsTest, ThePopularityServicesEmptyAnswerIsNoDataNotAFailure) {
  FakeHttpServer host;
  host.Answer("GET", "/api/data/companyinfo", Reply(200, ""));
  host.Answer("GET", "/api/qt/stock/get", Reply(200, ""));
  Endpoints e;
  e.companyInfoBase = e.quoteBase = host.BaseUrl();
  WebFetch web;
  JumpingClock clock;
  std::vector<PacingClock::TimePoint> starts;
  PacingSettings settings = QuoteFamilyOn(host);
  settings.families.clear();  // one host, paced with the general pause
  HostPacer pacer(
      [&](const ServiceRequest& r) {
        starts.push_back(clock.Now());
        return Send(web, r);
      },
      settings, nullptr, clock);
  for (int i = 0; i < 3; ++i) {
    pacer.PacedSend(PopularityRankQuery(e, "600123"));
  }
  pacer.PacedSend(Get(host.BaseUrl() + "/api/qt/stock/get"));
  pacer.PacedSend(Get(host.BaseUrl() + "/api/qt/stock/get"));
  ASSERT_EQ(starts.size(), 5u);
  EXPECT_EQ(starts[1] - starts[0], 100ms);
  EXPECT_EQ(starts[2] - starts[1], 100ms);
  EXPECT_EQ(starts[3] - starts[2], 100ms);
  EXPECT_EQ(starts[4] - starts[3], 2000ms) << "an empty quote answer still backs off";
}

}  // namespace
}  // namespace kestrova
