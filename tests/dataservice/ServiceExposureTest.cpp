// The data service facing a network: slow, idle and hoarding clients stall
// nobody, answers that need the quote host hold no thread, strangers cannot
// turn it into a quote relay, and a LAN never sees the built-in key.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <thread>

#include "dataservice/http/HttpServer.h"
#include "dataservice/http/InstallationKey.h"
#include "dataservice/sources/PublicQuotes.h"
#include "DataServiceHarness.h"

namespace kestrova {
namespace {

using namespace std::chrono_literals;
using dataservice::HttpLimits;
using dataservice::HttpReply;
using dataservice::HttpRequest;
using dataservice::HttpResponse;
using dataservice::HttpServer;

// A client socket of its own, closed with the object.
class RawClient {
 public:
  explicit RawClient(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() { close(fd_); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool Connected() const { return connected_; }
  bool Send(std::string_view bytes) { return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == std::ssize(bytes); }
  // What the server sent until it paused for `quiet` or closed.
  std::string Read(std::chrono::milliseconds quiet) {
    std::string got;
    char buffer[4096];
    while (Readable(quiet)) {
      ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        closedByServer_ = true;
        break;
      }
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
  // True once the server closed the connection (within `timeout`).
  bool ClosedByServer(std::chrono::milliseconds timeout) {
    Read(timeout);
    return closedByServer_;
  }

 private:
  bool Readable(std::chrono::milliseconds timeout) {
    pollfd wait{fd_, POLLIN, 0};
    return poll(&wait, 1, static_cast<int>(timeout.count())) > 0;
  }
  int fd_;
  bool connected_ = false;
  bool closedByServer_ = false;
};

constexpr char kPing[] = "GET /ping HTTP/1.1\r\nHost: service\r\n\r\n";

struct PingServer {
  explicit PingServer(HttpLimits limits) : server(limits) {
    server.Get("/ping", [](const HttpRequest&, HttpResponse& response) { response.body = "pong"; });
  }
  int Start() {
    std::string error;
    port = server.Start("127.0.0.1", 0, error);
    EXPECT_GT(port, 0) << error;
    return port;
  }
  std::string Ping() {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(5, 0);
    httplib::Result answer = client.Get("/ping");
    return answer ? answer->body : "no answer";
  }
  HttpServer server;
  int port = 0;
};

TEST(HttpServerTest, ClientsSlowToSendTheirRequestStallNobodyAndAreClosedAtTheDeadline) {
  HttpLimits limits;
  limits.headerDeadline = 300ms;
  limits.threads = 1;  // one event loop: a held thread would stall everything
  PingServer s(limits);
  s.Start();
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 200; ++i) {
    slow.push_back(std::make_unique<RawClient>(s.port));
    ASSERT_TRUE(slow.back()->Connected());
    ASSERT_TRUE(slow.back()->Send("GET /ping HTTP/1.1\r\nHo"));  // and never the rest
  }
  EXPECT_EQ(s.Ping(), "pong") << "answered while 200 requests are half sent";
  for (auto& client : slow) {
    ASSERT_TRUE(client->ClosedByServer(5s)) << "closed at the header deadline";
  }

  // A kept-alive connection gets the same deadline for its next request.
  RawClient kept(s.port);
  ASSERT_TRUE(kept.Send(kPing));
  EXPECT_NE(kept.Read(200ms).find("pong"), std::string::npos);
  EXPECT_TRUE(kept.ClosedByServer(5s));
}

TEST(HttpServerTest, StopClosesOpenConnectionsInsteadOfWaitingForThem) {
  PingServer s(HttpLimits{});
  s.Start();
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 50; ++i) {
    slow.push_back(std::make_unique<RawClient>(s.port));
    slow.back()->Send("GET /ping HT");
  }
  ASSERT_EQ(s.Ping(), "pong");
  auto started = std::chrono::steady_clock::now();
  s.server.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << "no wait for the header deadline";
  for (auto& client : slow) {
    EXPECT_TRUE(client->ClosedByServer(1s));
  }
}

TEST(HttpServerTest, OneAddressHoldsAtMostItsCapOfConnections) {
  HttpLimits limits;
  limits.maxConnectionsPerClient = 4;
  limits.loopbackUncapped = false;  // the tests' only address
  PingServer s(limits);
  s.Start();
  std::vector<std::unique_ptr<RawClient>> held;
  for (int i = 0; i < 4; ++i) {
    held.push_back(std::make_unique<RawClient>(s.port));
    ASSERT_TRUE(held.back()->Send(kPing));
    ASSERT_NE(held.back()->Read(200ms).find("pong"), std::string::npos) << i;  // open and kept
  }
  RawClient fifth(s.port);
  EXPECT_TRUE(fifth.ClosedByServer(2s)) << "past the cap: refused at accept";

  held.pop_back();
  std::string answer;
  for (int attempt = 0; attempt < 50 && answer.find("pong") == std::string::npos; ++attempt) {
    // The server sees the close on its next look; until then a new one is refused.
    RawClient again(s.port);
    again.Send(kPing);
    answer = again.Read(100ms);
  }
  EXPECT_NE(answer.find("pong"), std::string::npos) << "a freed place is taken again";
}

TEST(HttpServerTest, DeferredAnswersHoldNoThreadAndEndAtTheirDeadline) {
  HttpLimits limits;
  limits.threads = 1;
  PingServer s(limits);
  std::mutex mutex;
  std::condition_variable asked;
  std::vector<std::shared_ptr<HttpReply>> replies;
  s.server.GetDeferred(
      "/later",
      [&](const HttpRequest& request, std::shared_ptr<HttpReply> reply) {
        if (request.Param("now") == "1") {
          return reply->Send(HttpResponse{200, "at once", "text/plain"});
        }
        std::lock_guard lock(mutex);
        replies.push_back(std::move(reply));
        asked.notify_all();
      },
      400ms, HttpResponse{200, "too late", "text/plain"});
  s.Start();
  auto ask = [&](const char* path) {
    return std::async(std::launch::async, [&, path] {
      httplib::Client client("127.0.0.1", s.port);
      httplib::Result answer = client.Get(path);
      return answer ? answer->body : std::string("no answer");
    });
  };
  std::future<std::string> answered = ask("/later");
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(asked.wait_for(lock, 5s, [&] { return replies.size() == 1; }));
  }
  EXPECT_EQ(s.Ping(), "pong") << "the one event loop is free while the answer waits";
  EXPECT_EQ(ask("/later?now=1").get(), "at once");
  replies[0]->Send(HttpResponse{200, "the quote", "text/plain"});
  replies[0]->Send(HttpResponse{200, "a second answer", "text/plain"});
  EXPECT_EQ(answered.get(), "the quote");

  EXPECT_EQ(ask("/later").get(), "too late") << "nobody answered before the deadline";
  std::future<std::string> atStop = ask("/later");
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(asked.wait_for(lock, 5s, [&] { return replies.size() == 3; }));
  }
  s.server.Stop();
  ASSERT_EQ(atStop.wait_for(2s), std::future_status::ready) << "a parked request is let go at stop, not left hanging";
  atStop.get();
  replies[2]->Send(HttpResponse{200, "after the stop", "text/plain"});  // ignored, no crash
}

TEST(PublicQuoteServiceTest, AnUnreachableQuoteHostStallsNoOtherAnswer) {
  dataservice::DataServiceOptions options = test::ManualRefresh();
  options.quoteAnswerDeadline = 200ms;
  options.httpLimits.threads = 1;
  test::DataServiceHarness h(options);
  test::ScriptedAnswer hanging = test::Reply(200, "{}");
  hanging.delay = 2500ms;  // past the snapshot's 3 s time-out with the pacer's waits
  h.quoteHost.Answer("GET", "/api/qt/ulist.np/get", hanging);
  h.StartService();
  ASSERT_EQ(h.service->RefreshNow(), dataservice::BoardListSource::Outcome::Stored);

  std::atomic<bool> asking{true};
  std::atomic<int> answers{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < 16; ++i) {
    clients.emplace_back([&, i] {
      httplib::Client client("127.0.0.1", h.service->Port());
      const char* codes[] = {"600002", "000001", "688004", "300005"};
      do {  // every client waits out at least one quote
        httplib::Result answer =
            client.Get(std::string("/api/public/stock_bid_ask_em?symbol=") + codes[i % 4]);
        answers += answer && answer->body.empty() ? 1 : 0;
      } while (asking.load());
    });
  }
  h.desktop.FetchAll();
  EXPECT_EQ(h.desktop.list.RowCount(), 5) << "the keyed full list is answered while 16 clients wait on quotes";
  asking.store(false);
  for (std::thread& client : clients) {
    client.join();
  }
  EXPECT_GE(answers.load(), 16) << "every waiting quote got the empty answer at its deadline";
  EXPECT_LE(h.quoteHost.RequestsTo("/api/qt/ulist.np/get").size(), 2u)
      << "one batched fetch for the four codes on the line, not one a client or a code";
}

TEST(InstallationKeyTest, TheBuiltInKeyListensOnThisMachineOnly) {
  Endpoints builtIn;
  Endpoints own;
  own.salt = "f00d";
  own.account = "kv1";
  struct Case {
    const char* address;
    bool builtInRefused;
  };
  for (const Case& c : {Case{"127.0.0.1", false}, Case{"127.8.0.3", false}, Case{"::1", false},
                        Case{"localhost", false}, Case{"0.0.0.0", true}, Case{"192.168.1.5", true},
                        Case{"::", true}, Case{"10.0.0.1", true}}) {
    EXPECT_EQ(dataservice::ListenRefusal(c.address, builtIn).has_value(), c.builtInRefused) << c.address;
    EXPECT_FALSE(dataservice::ListenRefusal(c.address, own)) << c.address;
  }
  EXPECT_NE(dataservice::ListenRefusal("0.0.0.0", builtIn)->find("127.0.0.1"), std::string::npos)
      << "the message says what to do";
}

TEST(InstallationKeyTest, AFirstStartMakesAnOwnerOnlyKeyThatLaterStartsReuse) {
  test::TempDir dir;
  Endpoints first;
  dataservice::InstallationKey made = dataservice::ApplyInstallationKey(dir.Path() / "data", first);
  ASSERT_TRUE(made.made) << made.error;
  EXPECT_FALSE(first.UsesBuiltInKey());
  EXPECT_GE(first.salt.size(), 32u);
  EXPECT_FALSE(std::filesystem::exists(made.file)) << "written only once the service listens";
  ASSERT_TRUE(dataservice::SaveInstallationKey(made, first)) << made.error;
  struct stat info{};
  ASSERT_EQ(stat(made.file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_NE(dataservice::AccountLines(first).find("[account]\nsalt=" + first.salt + "\naccount=" + first.account),
            std::string::npos);

  Endpoints second;
  dataservice::InstallationKey reused = dataservice::ApplyInstallationKey(dir.Path() / "data", second);
  EXPECT_FALSE(reused.made);
  EXPECT_EQ(second.salt, first.salt);
  EXPECT_EQ(second.account, first.account);

  Endpoints configured;
  configured.salt = "set-by-owner";
  configured.account = "club";
  dataservice::InstallationKey kept = dataservice::ApplyInstallationKey(dir.Path() / "other", configured);
  EXPECT_FALSE(kept.made);
  EXPECT_EQ(configured.salt, "set-by-owner") << "a key set in the settings wins";
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "other" / dataservice::kInstallationKeyFileName));
}

}  // namespace
}  // namespace kestrova
