// The East Money pacer against real servers on loopback: what the servers
// see from several workers at once, and how a waiting worker is let go.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "common/HostPacer.h"
#include "support/FakeHttpServer.h"

namespace kestrova {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;
using test::FakeHttpServer;

ServiceRequest Get(const FakeHttpServer& server, const std::string& path) {
  ServiceRequest request;
  request.operation = FetchOperation::RequestObject;
  request.request.url = server.BaseUrl() + path;
  request.request.timeoutSeconds = 5;
  return request;
}

TEST(HostPacerLoopbackTest, OneHostSeesOneRequestAtATimeWithThePauseBetween) {
  FakeHttpServer quotes;
  FakeHttpServer history;
  test::ScriptedAnswer slow = test::Reply(200, R"({"rc":0,"data":{}})");
  slow.delay = 100ms;  // each answer takes this long on the server
  quotes.Answer("GET", "/api/qt/stock/get", slow);
  history.Answer("GET", "/api/qt/stock/kline/get", test::Reply(200, R"({"rc":0,"data":{}})"));
  WebFetch web;
  PacingSettings settings;
  settings.pause = 150ms;
  HostPacer pacer(web, settings, nullptr);

  // Five requests to one host from three workers, two to another host.
  auto sendQuotes = [&](int count) {
    int answered = 0;
    for (int i = 0; i < count; ++i) {
      answered += pacer.PacedSend(Get(quotes, "/api/qt/stock/get")).ok ? 1 : 0;
    }
    return answered;
  };
  std::vector<std::future<int>> workers;
  for (int count : {2, 2, 1}) {
    workers.push_back(std::async(std::launch::async, sendQuotes, count));
  }
  auto other = std::async(std::launch::async, [&] {
    int answered = 0;
    for (int i = 0; i < 2; ++i) {
      answered += pacer.PacedSend(Get(history, "/api/qt/stock/kline/get")).ok ? 1 : 0;
    }
    return answered;
  });
  int answered = 0;
  for (auto& worker : workers) {
    ASSERT_EQ(worker.wait_for(30s), std::future_status::ready);
    answered += worker.get();
  }
  ASSERT_EQ(other.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(other.get(), 2);
  EXPECT_EQ(answered, 5);

  std::vector<Steady::time_point> arrivals = quotes.ArrivalTimes("/api/qt/stock/get");
  ASSERT_EQ(arrivals.size(), 5u);
  std::sort(arrivals.begin(), arrivals.end());
  for (std::size_t i = 1; i < arrivals.size(); ++i) {
    // The one before was answered (100 ms on the server) and then the pause
    // passed (150 ms) before this one left: no overlap, no burst.
    EXPECT_GE(arrivals[i] - arrivals[i - 1], 250ms) << i;
  }
  std::vector<Steady::time_point> otherArrivals = history.ArrivalTimes("/api/qt/stock/kline/get");
  ASSERT_EQ(otherArrivals.size(), 2u);
  EXPECT_LT(otherArrivals.back(), arrivals.back()) << "the second host is not queued behind the first";
}

// Lets a test know when a request waits for its moment on the real clock.
class SignallingClock final : public PacingClock {
 public:
  TimePoint Now() const override { return steady_.Now(); }
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, TimePoint until) override {
    std::call_once(once_, [this] { waiting_.set_value(); });
    steady_.WaitUntil(lock, wake, until);
  }
  std::future<void> FirstWait() { return waiting_.get_future(); }

 private:
  SteadyPacingClock steady_;
  std::once_flag once_;
  std::promise<void> waiting_;
};

TEST(HostPacerLoopbackTest, CancelLetsAWaitingWorkerGoWithoutSending) {
  FakeHttpServer quotes;
  quotes.Answer("GET", "/api/qt/stock/get", test::Reply(200, "{}"));
  WebFetch web;
  SignallingClock clock;
  std::future<void> waiting = clock.FirstWait();
  PacingSettings settings;
  settings.pause = 30s;
  HostPacer pacer([&web](const ServiceRequest& request) { return Send(web, request); }, settings, nullptr, clock);
  ASSERT_TRUE(pacer.PacedSend(Get(quotes, "/api/qt/stock/get")).ok);

  auto second = std::async(std::launch::async, [&] { return pacer.PacedSend(Get(quotes, "/api/qt/stock/get")); });
  ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready) << "the second request waits out the pause";
  pacer.CancelAll();
  ASSERT_EQ(second.wait_for(1s), std::future_status::ready);
  FetchResult result = second.get();
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.body.empty());
  EXPECT_EQ(quotes.Requests().size(), 1u);
}

// A host that reads each request and closes the connection without a word,
// as East Money's hosts often do once they ban an address.
class SilentCloser {
 public:
  SilentCloser() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 8);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      while (true) {
        int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) {
          return;
        }
        char buffer[4096];
        (void)::recv(client, buffer, sizeof buffer, 0);
        // Counted before the close: the client's request ends with the
        // close, and the test reads the count right after.
        ++closed_;
        ::close(client);
      }
    });
  }
  ~SilentCloser() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int Closed() const { return closed_.load(); }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::atomic<int> closed_{0};
  std::thread thread_;
};

TEST(HostPacerLoopbackTest, AConnectionClosedWithoutAnAnswerCountsTowardsTheBanState) {
  SilentCloser host;
  WebFetch web;
  PacingSettings settings{.pause = 0ms, .firstBackoff = 10ms, .maxBackoff = 20ms, .refusalsForBan = 3,
                          .banMinimum = 10ms};
  std::vector<std::string> log;
  HostPacer pacer(web, settings, [&](const std::string& line) { log.push_back(line); });
  ServiceRequest request;
  request.operation = FetchOperation::RequestObject;
  request.request.url = host.BaseUrl() + "/api/qt/clist/get?pn=1";
  request.request.timeoutSeconds = 5;
  for (int i = 0; i < 3; ++i) {
    FetchResult result = pacer.PacedSend(request);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.droppedByPeer) << "request " << i;
  }
  EXPECT_EQ(host.Closed(), 3);
  EXPECT_TRUE(pacer.IsBanned(request.request.url));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("连接被断开"), std::string::npos) << log[0];
}

}  // namespace
}  // namespace kestrova
