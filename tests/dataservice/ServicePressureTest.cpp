// The data service's server when every slot is wanted: a flood from many
// addresses cannot keep a keyed desktop out, strangers cannot hold the slots
// kept back, nothing holds a slot past its deadline, no body is read; and
// the standalone service's listen address and key file.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <thread>

#include "dataservice/http/HttpServer.h"
#include "dataservice/http/InstallationKey.h"
#include "dataservice/http/ListenAddress.h"
#include "support/TempDir.h"

namespace kestrova {
namespace {

using namespace std::chrono_literals;
using dataservice::HttpLimits;
using dataservice::HttpReply;
using dataservice::HttpRequest;
using dataservice::HttpResponse;
using dataservice::HttpServer;

// A connection from a chosen address of this machine: 127.0.0.2, 127.0.0.3…
// play other machines of the LAN (bindable on Linux without setup).
class PeerSocket {
 public:
  PeerSocket(const char* from, int port, const char* to = "127.0.0.1") {
    bool v6 = std::string_view(to).find(':') != std::string_view::npos;
    fd_ = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    if (v6) {
      sockaddr_in6 address{};
      address.sin6_family = AF_INET6;
      address.sin6_port = htons(static_cast<uint16_t>(port));
      inet_pton(AF_INET6, to, &address.sin6_addr);
      connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      return;
    }
    sockaddr_in source{};
    source.sin_family = AF_INET;
    inet_pton(AF_INET, from, &source.sin_addr);
    bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, to, &address.sin_addr);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~PeerSocket() { close(fd_); }
  PeerSocket(const PeerSocket&) = delete;
  PeerSocket& operator=(const PeerSocket&) = delete;

  bool Connected() const { return connected_; }
  bool Send(std::string_view bytes) { return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == std::ssize(bytes); }
  // What the server sent until it closed, or paused for `quiet`.
  std::string Read(std::chrono::milliseconds quiet) {
    std::string got;
    char buffer[65536];
    pollfd wait{fd_, POLLIN, 0};
    while (poll(&wait, 1, static_cast<int>(quiet.count())) > 0) {
      ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        closed_ = true;
        break;
      }
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
  bool Closed() const { return closed_; }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
};

std::string PeerAddress(int n) {
  return "127.0." + std::to_string(n / 250) + "." + std::to_string(2 + n % 250);
}

// A keyed list, a parked route nobody answers, and a large answer.
struct ListServer {
  explicit ListServer(HttpLimits limits) : server(limits) {
    server.TrustWhen([](const HttpRequest& request) { return request.Param("api_key") == "good"; });
    server.Get("/list", [](const HttpRequest& request, HttpResponse& response) {
      response.body = request.Param("api_key") == "good" ? "rows" : "";
    });
    server.Get("/big", [](const HttpRequest&, HttpResponse& response) { response.body.assign(32 << 20, 'x'); });
    server.GetDeferred(
        "/wait", [this](const HttpRequest&, std::shared_ptr<HttpReply>) { ++parked; }, 800ms,
        HttpResponse{200, "too late", "text/plain"});
    std::string error;
    port = server.Start("127.0.0.1", 0, error);
    EXPECT_GT(port, 0) << error;
  }
  HttpServer server;
  std::atomic<int> parked{0};
  int port = 0;
};

template <typename Condition>
bool Eventually(Condition condition, std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) {
      return false;
    }
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

constexpr char kKeyedList[] = "GET /list?api_key=good HTTP/1.1\r\nHost: service\r\nConnection: close\r\n\r\n";

HttpLimits LanLimits() {
  HttpLimits limits;
  limits.loopbackUncapped = false;  // 127.0.0.x play LAN machines
  return limits;
}

TEST(ServicePressureTest, ThirtyTwoAddressesHoldingEverySlotDoNotKeepAKeyedListWaiting) {
  HttpLimits limits = LanLimits();
  ListServer s(limits);
  auto flooded = std::chrono::steady_clock::now();
  std::vector<std::unique_ptr<PeerSocket>> flood;
  for (int peer = 0; peer < 32; ++peer) {
    for (int i = 0; i < 16; ++i) {
      flood.push_back(std::make_unique<PeerSocket>(PeerAddress(peer).c_str(), s.port));
      ASSERT_TRUE(flood.back()->Connected());
      ASSERT_TRUE(flood.back()->Send("G"));
    }
  }
  ASSERT_TRUE(Eventually([&] { return s.server.OpenConnections() >= limits.maxConnections; }, 5s))
      << "32 addresses x 16 connections fill all " << limits.maxConnections << " slots";

  auto asked = std::chrono::steady_clock::now();
  PeerSocket desktop("127.0.0.1", s.port);
  ASSERT_TRUE(desktop.Send(kKeyedList));
  std::string answer = desktop.Read(1s);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
  EXPECT_NE(answer.find("rows"), std::string::npos) << "the keyed list is answered at once";

  // Under pressure a connection has a second, not five, to send its request.
  auto beforeHeaderDeadline = limits.headerDeadline - 300ms - (std::chrono::steady_clock::now() - flooded);
  EXPECT_TRUE(Eventually(
      [&] { return s.server.OpenConnections() * 100 < limits.maxConnections * limits.pressurePercent; },
      std::chrono::duration_cast<std::chrono::milliseconds>(beforeHeaderDeadline)));
}

TEST(ServicePressureTest, StrangersWithRequestsInLeaveTheKeptBackSlotsToTrustedRequests) {
  HttpLimits limits = LanLimits();
  limits.maxConnections = 16;
  limits.keptBackConnections = 4;
  ListServer s(limits);
  std::vector<std::unique_ptr<PeerSocket>> waiting;
  for (int i = 0; i < 12; ++i) {
    waiting.push_back(std::make_unique<PeerSocket>(PeerAddress(i).c_str(), s.port));
    ASSERT_TRUE(waiting.back()->Send("GET /wait HTTP/1.1\r\nHost: service\r\nConnection: close\r\n\r\n"));
  }
  ASSERT_TRUE(Eventually([&] { return s.parked.load() == 12; }, 5s));

  PeerSocket stranger(PeerAddress(20).c_str(), s.port);
  ASSERT_TRUE(stranger.Send("GET /list HTTP/1.1\r\nHost: service\r\nConnection: close\r\n\r\n"));
  std::string refused = stranger.Read(1s);
  EXPECT_TRUE(refused.starts_with("HTTP/1.1 503")) << refused;
  EXPECT_TRUE(stranger.Closed());

  PeerSocket desktop(PeerAddress(21).c_str(), s.port);
  ASSERT_TRUE(desktop.Send(kKeyedList));
  EXPECT_NE(desktop.Read(300ms).find("rows"), std::string::npos) << "a keyed desktop takes a kept-back slot";
}

TEST(ServicePressureTest, AnUnreadAnswerEndsAtTheOverallDeadlineAndAParkedRequestAtItsOwn) {
  HttpLimits limits;
  limits.requestDeadline = 300ms;
  ListServer s(limits);
  PeerSocket slowReader("127.0.0.1", s.port);
  ASSERT_TRUE(slowReader.Send("GET /big HTTP/1.1\r\nHost: service\r\nConnection: close\r\n\r\n"));
  PeerSocket parked("127.0.0.1", s.port);
  ASSERT_TRUE(parked.Send("GET /wait HTTP/1.1\r\nHost: service\r\nConnection: close\r\n\r\n"));

  ASSERT_TRUE(Eventually([&] { return s.parked.load() == 1; }, 5s));
  EXPECT_NE(parked.Read(3s).find("too late"), std::string::npos) << "parked past the request deadline, answered at its own";
  std::string got = slowReader.Read(2s);
  EXPECT_TRUE(slowReader.Closed());
  EXPECT_LT(got.size(), std::size_t{32 << 20}) << "cut before the whole answer went out";
}

TEST(ServicePressureTest, AnyRequestBodyIsRefusedUnread) {
  ListServer s(HttpLimits{});
  struct Case {
    const char* what;
    std::string head;
    std::vector<const char*> statuses;
  };
  const std::string get = "GET /list?api_key=good HTTP/1.1\r\nHost: service\r\nConnection: close\r\n";
  const std::vector<Case> cases = {
      // The answer comes before a byte of the body was sent.
      {"a chunked body of 100 MB", get + "Transfer-Encoding: chunked\r\n\r\n6400000\r\n", {"413"}},
      {"a declared 100 MB body", get + "Content-Length: 104857600\r\n\r\n", {"413"}},
      {"a one-byte body", get + "Content-Length: 1\r\n\r\n", {"413"}},
      {"two lengths", get + "Content-Length: 0\r\nContent-Length: 0\r\n\r\n", {"400", "413"}},
      {"two different lengths", get + "Content-Length: 0\r\nContent-Length: 5\r\n\r\n", {"400", "413"}},
      {"a length that is no number", get + "Content-Length: 1x\r\n\r\n", {"400", "413"}},
      {"no body at all", get + "Content-Length: 0\r\n\r\n", {"200"}},
  };
  for (const Case& c : cases) {
    PeerSocket client("127.0.0.1", s.port);
    ASSERT_TRUE(client.Send(c.head)) << c.what;
    std::string answer = client.Read(500ms);
    std::string status = answer.substr(0, 12);
    bool expected = std::any_of(c.statuses.begin(), c.statuses.end(),
                                [&](const char* code) { return status == std::string("HTTP/1.1 ") + code; });
    EXPECT_TRUE(expected) << c.what << ": " << status;
    if (status != "HTTP/1.1 200") {
      EXPECT_TRUE(client.Closed()) << c.what << ": the connection ends, the rest is never read";
    }
  }
}

TEST(ListenAddressTest, AddressAndPortWithIpv6InBrackets) {
  struct Case {
    const char* text;
    std::optional<std::pair<std::string, int>> parsed;
  };
  using P = std::pair<std::string, int>;
  for (const Case& c : {Case{"127.0.0.1:8088", P{"127.0.0.1", 8088}}, Case{"[::1]:8088", P{"::1", 8088}},
                        Case{"[::]:0", P{"::", 0}}, Case{"box.lan:80", P{"box.lan", 80}},
                        Case{"::1:8088", P{"::1", 8088}}, Case{"[::1]", std::nullopt},
                        Case{"[::1:8088", std::nullopt}, Case{"[]:8088", std::nullopt},
                        Case{"127.0.0.1:65536", std::nullopt}, Case{":8088", std::nullopt},
                        Case{"127.0.0.1:", std::nullopt}}) {
    std::optional<dataservice::ListenAddress> got = dataservice::ParseListenAddress(c.text);
    ASSERT_EQ(got.has_value(), c.parsed.has_value()) << c.text;
    if (got) {
      EXPECT_EQ(got->host, c.parsed->first) << c.text;
      EXPECT_EQ(got->port, c.parsed->second) << c.text;
    }
  }
  std::string error;
  std::optional<std::string> local = dataservice::NumericListenAddress("localhost", error);
  ASSERT_TRUE(local) << error;
  EXPECT_TRUE(dataservice::IsLoopbackAddress(*local)) << "a name counts by what it resolves to: " << *local;
  EXPECT_FALSE(dataservice::IsLoopbackAddress("localhost")) << "never by its spelling";
}

TEST(ListenAddressTest, TheServiceListensOnIpv6LoopbackGivenInBrackets) {
  std::optional<dataservice::ListenAddress> where = dataservice::ParseListenAddress("[::1]:0");
  ASSERT_TRUE(where);
  std::string error;
  std::optional<std::string> numeric = dataservice::NumericListenAddress(where->host, error);
  ASSERT_TRUE(numeric) << error;
  HttpServer server;
  server.Get("/ping", [](const HttpRequest& request, HttpResponse& response) {
    response.body = request.fromLoopback ? "pong from here" : "pong from elsewhere";
  });
  int port = server.Start(*numeric, where->port, error);
  if (port <= 0) {
    GTEST_SKIP() << "no IPv6 loopback on this machine: " << error;
  }
  PeerSocket client("", port, "::1");
  ASSERT_TRUE(client.Send("GET /ping HTTP/1.1\r\nHost: [::1]\r\nConnection: close\r\n\r\n"));
  EXPECT_NE(client.Read(500ms).find("pong from here"), std::string::npos);
}

TEST(InstallationKeyTest, AKeyFileOthersCanReadIsRefusedWithHowToMendIt) {
  test::TempDir dir;
  Endpoints first;
  dataservice::InstallationKey made = dataservice::ApplyInstallationKey(dir.Path(), first);
  ASSERT_TRUE(dataservice::SaveInstallationKey(made, first)) << made.error;
  using std::filesystem::perms;
  for (perms mode : {perms::owner_read | perms::owner_write | perms::group_read | perms::others_read,
                     perms::owner_read | perms::owner_write | perms::group_read, perms::owner_read | perms::others_read}) {
    std::filesystem::permissions(made.file, mode);
    Endpoints again;
    dataservice::InstallationKey refused = dataservice::ApplyInstallationKey(dir.Path(), again);
    EXPECT_TRUE(refused.refused) << static_cast<int>(mode);
    EXPECT_FALSE(refused.made) << "never replaced by a new one";
    EXPECT_TRUE(again.UsesBuiltInKey()) << "its salt and account are not taken";
    EXPECT_NE(refused.error.find("chmod 600 " + made.file.string()), std::string::npos) << refused.error;
  }
  std::filesystem::permissions(made.file, perms::owner_read | perms::owner_write);
  Endpoints mended;
  EXPECT_FALSE(dataservice::ApplyInstallationKey(dir.Path(), mended).refused);
  EXPECT_EQ(mended.salt, first.salt);
}

}  // namespace
}  // namespace kestrova
