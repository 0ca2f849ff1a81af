// How a transfer is bounded and ended: time-outs by phase, the protocol
// version, and cancelling for shutdown, against a real server on loopback.
#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "common/WebFetch.h"
#include "support/FakeHttpServer.h"

namespace kestrova {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;
using test::FakeHttpServer;
using test::ScriptedAnswer;

ScriptedAnswer Streamed(std::size_t pieces, std::chrono::milliseconds interval) {
  ScriptedAnswer answer = test::Reply(200, std::string(pieces * 100, 'x'));
  answer.pieceBytes = 100;
  answer.pieceInterval = interval;
  return answer;
}

ScriptedAnswer StalledAfter(std::size_t bytes, std::chrono::milliseconds stall) {
  ScriptedAnswer answer = test::Reply(200, std::string(bytes * 2, 'x'));
  answer.stallAfterBytes = bytes;
  answer.stall = stall;
  return answer;
}

TEST(WebFetchTimeoutTest, TimeOutBoundsConnectingAndSilenceNotTheWholeTransfer) {
  struct Case {
    const char* name;
    ScriptedAnswer answer;
    std::chrono::milliseconds ceiling;
    bool ok;
    std::chrono::milliseconds atLeast;
    std::chrono::milliseconds atMost;
    const char* winHttpStatus;
  };
  // Every case runs with a time-out of one second.
  const Case cases[] = {
      {"steady stream, twice as long as the time-out", Streamed(10, 200ms), 5min, true, 1500ms, 6000ms, "200 OK"},
      {"silent after the first bytes", StalledAfter(100, 30s), 5min, false, 900ms, 3000ms, "713 读取数据失败!"},
      {"silent before the headers", [] {
         ScriptedAnswer late = test::Reply(200, "late");
         late.delay = 30s;
         return late;
       }(),
       5min, false, 900ms, 3000ms, "712 服务器未响应!"},
      {"steady trickle beyond the overall ceiling", Streamed(30, 200ms), 1500ms, false, 1400ms, 4000ms,
       "713 读取数据失败!"},
  };
  for (const Case& c : cases) {
    FakeHttpServer server;
    server.Answer("GET", "/list", c.answer);
    FetchLimits limits;
    limits.overallCeiling = c.ceiling;
    WebFetch web(limits);
    FetchRequest request;
    request.url = server.BaseUrl() + "/list";
    request.timeoutSeconds = 1;
    Steady::time_point started = Steady::now();
    FetchResult result = web.WinHttpFetch(request);
    auto elapsed = Steady::now() - started;
    EXPECT_EQ(result.ok, c.ok) << c.name;
    EXPECT_EQ(result.statusText, c.winHttpStatus) << c.name;
    EXPECT_EQ(result.body, c.ok ? c.answer.body : "") << c.name;
    EXPECT_GE(elapsed, c.atLeast) << c.name;
    EXPECT_LE(elapsed, c.atMost) << c.name;
  }
}

TEST(WebFetchTimeoutTest, InetFetchStreamsPastItsTimeOutButNotPastSilence) {
  FakeHttpServer server;
  server.Answer("GET", "/stream", Streamed(8, 200ms));
  server.Answer("GET", "/stall", StalledAfter(100, 30s));
  FetchLimits limits;
  limits.inetTimeout = 1s;
  WebFetch web(limits);
  FetchRequest request;
  request.url = server.BaseUrl() + "/stream";
  EXPECT_EQ(web.InetFetch(request).body.size(), 800u);
  request.url = server.BaseUrl() + "/stall";
  Steady::time_point started = Steady::now();
  EXPECT_FALSE(web.InetFetch(request).ok);
  EXPECT_LT(Steady::now() - started, 3s);
}

TEST(WebFetchProtocolTest, HttpsGoesOutAsHttp11) {
  FakeHttpServer tls(true);
  tls.Answer("GET", "/v", test::Reply(200, "ok"));
  FetchLimits limits;
  limits.caBundle = tls.CertificateFile();
  WebFetch web(limits);
  FetchRequest request;
  request.url = tls.BaseUrl() + "/v";
  request.timeoutSeconds = 5;
  FetchResult result = web.RequestObjectFetch(request);
  ASSERT_TRUE(result.ok) << "the trusted fake must answer";
  EXPECT_EQ(tls.Requests().at(0).version, "HTTP/1.1");
  ASSERT_EQ(tls.OfferedProtocols().size(), 1u);
  EXPECT_EQ(tls.OfferedProtocols()[0], std::vector<std::string>{"http/1.1"}) << "h2 is never offered";
}

TEST(WebFetchCancelTest, CancelEndsTransfersInFlightAndRefusesLaterOnes) {
  FakeHttpServer server;
  ScriptedAnswer silentForLong = test::Reply(200, "never");
  silentForLong.delay = 30s;
  server.Answer("GET", "/stuck", silentForLong);
  server.Answer("GET", "/stalled", StalledAfter(100, 30s));
  WebFetch web;
  FetchRequest stuck;
  stuck.url = server.BaseUrl() + "/stuck";
  stuck.timeoutSeconds = 60;
  FetchRequest stalled = stuck;
  stalled.url = server.BaseUrl() + "/stalled";

  std::vector<std::future<FetchResult>> inFlight;
  inFlight.push_back(std::async(std::launch::async, [&] { return web.InetFetch(stuck); }));
  inFlight.push_back(std::async(std::launch::async, [&] { return web.RequestObjectFetch(stuck); }));
  inFlight.push_back(std::async(std::launch::async, [&] { return web.WinHttpFetch(stalled); }));
  ASSERT_TRUE(server.WaitForRequests(3, 10s));

  web.CancelAll();
  Steady::time_point cancelled = Steady::now();
  for (auto& transfer : inFlight) {
    ASSERT_EQ(transfer.wait_until(cancelled + 1s), std::future_status::ready);
    FetchResult result = transfer.get();
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.body.empty());
  }

  FetchRequest later;
  later.url = server.BaseUrl() + "/stuck";
  EXPECT_FALSE(web.RequestObjectFetch(later).ok);
  EXPECT_EQ(web.WinHttpFetch(later).statusText, "711 发送请求失败!");
  EXPECT_EQ(server.Requests().size(), 3u) << "a cancelled fetch never reaches the network";
  EXPECT_TRUE(web.Cancelled());
}

TEST(WebFetchTimeoutTest, InetFetchTakesTheCallersTimeOutWhenItSetsOne) {
  FakeHttpServer server;
  server.Answer("GET", "/stall", StalledAfter(100, 30s));
  WebFetch web;  // its own bound is a minute
  FetchRequest request;
  request.url = server.BaseUrl() + "/stall";
  request.timeoutSeconds = 1;
  Steady::time_point started = Steady::now();
  EXPECT_FALSE(web.InetFetch(request).ok);
  EXPECT_LT(Steady::now() - started, 3s);
}

}  // namespace
}  // namespace kestrova
