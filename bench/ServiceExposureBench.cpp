// The data service facing hostile clients, in figures (medians of 5 runs):
// a keyed full list while 16 clients ask public quotes of a quote host that
// never answers; a normal request while 200 connections send their headers
// a byte a second, and the stop with them open; resident memory after 8
// concurrent 100 MB bodies; the answer to a 1,100-range header; a keyed full
// list while 32 other addresses hold 16 connections each with one byte sent,
// and while they send chunked 100 MB bodies (the flood reopens what the
// service closes); the answer to one chunked 100 MB body.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <tuple>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>

#include "common/Clock.h"
#include "dataservice/DataService.h"
#include "support/TempDir.h"

namespace {

using namespace kestrova;
using namespace std::chrono_literals;
using Ms = std::chrono::duration<double, std::milli>;

constexpr int kStocks = 300;

std::vector<dataservice::BoardQuote> Board() {
  std::vector<dataservice::BoardQuote> board;
  for (int i = 0; i < kStocks; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "%06d", 600000 + i);
    board.push_back(dataservice::BoardQuote{.code = code, .name = "ST测试" + std::to_string(i), .price = 1.5 + i * 0.01});
  }
  return board;
}

int Connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  return fd;
}

// A port that takes connections into its backlog and never answers.
struct BlackHole {
  BlackHole() : fd(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd, 128);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  ~BlackHole() { close(fd); }
  int fd;
  int port = 0;
};

long ResidentKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) {
      return std::atol(line.c_str() + std::strlen(field));
    }
  }
  return -1;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

struct Service {
  explicit Service(bool loopbackIsThisMachine = true) {
    // Without it, 127.0.0.2… play the LAN's other machines and the desktop
    // at 127.0.0.1 counts by its key alone.
    options.httpLimits.loopbackUncapped = loopbackIsThisMachine;
    endpoints.quoteBase = "http://127.0.0.1:" + std::to_string(hole.port);
    options.dataDir = dir.Path();
    options.autoRefresh = false;
    {
      dataservice::DataStore store;
      store.Open(dir.Path() / dataservice::kDataStoreFileName);
      store.ReplaceUniverse(Board());
    }
    service = std::make_unique<dataservice::DataService>(endpoints, clock, options);
    service->Start();
    listPath = "/api/stlist.php?api_key=" + dataservice::ExpectedDailyKey(endpoints, clock.Now());
  }
  // One keyed full list on a fresh connection.
  double FullListMs() {
    httplib::Client client("127.0.0.1", service->Port());
    auto start = std::chrono::steady_clock::now();
    auto answer = client.Get(listPath);
    double ms = Ms(std::chrono::steady_clock::now() - start).count();
    return answer && !answer->body.empty() ? ms : 1e9;
  }
  BlackHole hole;
  test::TempDir dir;
  FakeClock clock;
  Endpoints endpoints;
  dataservice::DataServiceOptions options;
  std::unique_ptr<dataservice::DataService> service;
  std::string listPath;
};

// Figure 1: the keyed list while 16 clients ask quotes the host never gives.
double ListUnderQuoteLoad() {
  Service s;
  std::atomic<bool> asking{true};
  std::vector<std::thread> clients;
  for (int i = 0; i < 16; ++i) {
    clients.emplace_back([&, i] {
      httplib::Client client("127.0.0.1", s.service->Port());
      for (int n = 0; asking.load(); ++n) {
        char code[8];
        std::snprintf(code, sizeof code, "%06d", 600000 + (i * 17 + n) % kStocks);
        client.Get(std::string("/api/public/stock_bid_ask_em?symbol=") + code);
      }
    });
  }
  std::this_thread::sleep_for(1s);  // the quote queue is full and the host silent
  std::vector<double> samples;
  for (int i = 0; i < 20; ++i) {
    samples.push_back(s.FullListMs());
  }
  asking.store(false);
  s.service->Stop();
  for (auto& client : clients) {
    client.join();
  }
  return *std::max_element(samples.begin(), samples.end());
}

// Figures 2 and 3: a normal request among 200 slow senders, and the stop.
std::pair<double, double> ListAmongSlowHeaders() {
  Service s;
  std::vector<int> slow;
  for (int i = 0; i < 200; ++i) {
    slow.push_back(Connect(s.service->Port()));
  }
  std::atomic<bool> trickling{true};
  std::thread trickle([&] {
    const std::string header = "GET /api/stlist.php HTTP/1.1\r\nHost: x\r\nX-Padding: aaaaaaaaaaaaaaaa\r\n";
    for (std::size_t at = 0; trickling.load(); at = (at + 1) % header.size()) {
      for (int fd : slow) {
        send(fd, &header[at], 1, MSG_NOSIGNAL);
      }
      for (int i = 0; i < 10 && trickling.load(); ++i) {
        std::this_thread::sleep_for(100ms);
      }
    }
  });
  std::this_thread::sleep_for(2s);
  std::vector<double> samples;
  for (int i = 0; i < 20; ++i) {
    samples.push_back(s.FullListMs());
  }
  auto start = std::chrono::steady_clock::now();
  s.service->Stop();
  double stopMs = Ms(std::chrono::steady_clock::now() - start).count();
  trickling.store(false);
  trickle.join();
  for (int fd : slow) {
    close(fd);
  }
  return {*std::max_element(samples.begin(), samples.end()), stopMs};
}

// Figure 4: resident memory after 8 concurrent 100 MB bodies.
std::pair<long, long> MemoryAfterLargeBodies() {
  Service s;
  long before = ResidentKb("VmRSS:");
  std::vector<std::thread> senders;
  for (int i = 0; i < 8; ++i) {
    senders.emplace_back([&] {
      int fd = Connect(s.service->Port());
      std::string head = "POST " + s.listPath + " HTTP/1.1\r\nHost: x\r\nContent-Length: 104857600\r\n\r\n";
      send(fd, head.data(), head.size(), MSG_NOSIGNAL);
      std::string chunk(1 << 20, 'x');
      for (int mb = 0; mb < 100; ++mb) {
        if (send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) <= 0) {
          break;  // refused and closed: the body is never read
        }
      }
      close(fd);
    });
  }
  for (auto& sender : senders) {
    sender.join();
  }
  long after = ResidentKb("VmRSS:");
  return {before, after};
}

// Figure 5: the size of the answer to a 1,100-range header against the plain one.
std::pair<std::size_t, std::size_t> RangedAnswer() {
  Service s;
  httplib::Client client("127.0.0.1", s.service->Port());
  std::string ranges = "bytes=0-";
  for (int i = 1; i < 1100; ++i) {
    ranges += ",0-";
  }
  auto plain = client.Get(s.listPath);
  auto ranged = client.Get(s.listPath, httplib::Headers{{"Range", ranges}});
  return {plain ? plain->body.size() : 0, ranged ? ranged->body.size() : 0};
}

// 32 addresses x 16 connections, each of which sends `opening` and then
// nothing more; what the service closes is opened again at once.
class Flood {
 public:
  Flood(int port, std::string opening) : port_(port), opening_(std::move(opening)), fds_(512) {
    for (std::size_t i = 0; i < fds_.size(); ++i) {
      fds_[i] = pollfd{Open(i), POLLIN, 0};
    }
    runner_ = std::thread([this] { Run(); });
  }
  ~Flood() {
    stop_.store(true);
    runner_.join();
    for (const pollfd& fd : fds_) {
      close(fd.fd);
    }
  }
  long Reopened() const { return reopened_.load(); }

 private:
  int Open(std::size_t i) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    std::string from = "127.0.0." + std::to_string(2 + i / 16);
    inet_pton(AF_INET, from.c_str(), &source.sin_addr);
    bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port_));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    send(fd, opening_.data(), opening_.size(), MSG_NOSIGNAL);
    return fd;
  }
  void Run() {
    char buffer[4096];
    while (!stop_.load()) {
      if (poll(fds_.data(), fds_.size(), 50) <= 0) {
        continue;
      }
      for (std::size_t i = 0; i < fds_.size() && !stop_.load(); ++i) {
        if (fds_[i].revents == 0) {
          continue;
        }
        if (recv(fds_[i].fd, buffer, sizeof buffer, MSG_DONTWAIT) <= 0) {
          close(fds_[i].fd);
          fds_[i].fd = Open(i);
          ++reopened_;
        }
      }
    }
  }
  int port_;
  std::string opening_;
  std::vector<pollfd> fds_;
  std::atomic<bool> stop_{false};
  std::atomic<long> reopened_{0};
  std::thread runner_;
};

// Figures 6 and 7: the keyed list beside a flood of 32 addresses.
std::pair<double, long> ListBesideFlood(const std::string& opening) {
  Service s(false);
  Flood flood(s.service->Port(), opening);
  std::this_thread::sleep_for(1500ms);  // past the second a connection gets under pressure
  std::vector<double> samples;
  for (int i = 0; i < 20; ++i) {
    samples.push_back(s.FullListMs());
  }
  return {*std::max_element(samples.begin(), samples.end()), flood.Reopened()};
}

const std::string kChunkedHead =
    "POST /api/stlist.php HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n6400000\r\n";

// Figure 8: one chunked 100 MB body: the status, how long until it came and
// how much of the body was sent by then (a sender that goes on regardless).
std::tuple<std::string, double, double> ChunkedBody() {
  Service s;
  int fd = Connect(s.service->Port());
  auto start = std::chrono::steady_clock::now();
  send(fd, kChunkedHead.data(), kChunkedHead.size(), MSG_NOSIGNAL);
  std::string chunk(64 * 1024, 'x');
  std::size_t sent = 0;
  std::string answer;
  while (sent < 100u << 20) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, 0) > 0) {
      char buffer[512];
      ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      answer.assign(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
      break;
    }
    ssize_t n = send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno != EAGAIN) {
      break;
    }
    sent += n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  double ms = Ms(std::chrono::steady_clock::now() - start).count();
  close(fd);
  return {answer.substr(0, answer.find("\r\n")), ms, static_cast<double>(sent) / (1 << 20)};
}

}  // namespace

int main() {
  std::vector<double> quoteLoad, slowList, stop;
  std::vector<double> rssAfter;
  for (int run = 0; run < 5; ++run) {
    quoteLoad.push_back(ListUnderQuoteLoad());
    auto [list, stopped] = ListAmongSlowHeaders();
    slowList.push_back(list);
    stop.push_back(stopped);
  }
  std::vector<double> slotFill, chunkedFlood;
  long reopenedByFill = 0, reopenedByChunked = 0;
  for (int run = 0; run < 5; ++run) {
    auto [fill, fillReopened] = ListBesideFlood("G");
    slotFill.push_back(fill);
    reopenedByFill += fillReopened;
    auto [chunked, chunkedReopened] = ListBesideFlood(kChunkedHead);
    chunkedFlood.push_back(chunked);
    reopenedByChunked += chunkedReopened;
  }
  auto [chunkedStatus, chunkedMs, chunkedMb] = ChunkedBody();
  auto [before, after] = MemoryAfterLargeBodies();
  auto [plain, ranged] = RangedAnswer();
  std::cout << "keyed full list, 16 clients on a silent quote host: slowest of 20, median of 5 runs "
            << Median(quoteLoad) << " ms\n"
            << "keyed full list among 200 byte-a-second senders: slowest of 20, median of 5 runs " << Median(slowList)
            << " ms\n"
            << "service stop with 200 slow connections open: median " << Median(stop) << " ms\n"
            << "resident memory: " << before / 1024 << " MB before, " << after / 1024
            << " MB after 8 concurrent 100 MB bodies (peak " << ResidentKb("VmHWM:") / 1024 << " MB)\n"
            << "1,100-range header: " << ranged << " bytes against " << plain << " plain\n"
            << "keyed full list among 32 addresses x 16 one-byte connections, reopened when closed: slowest of 20, "
               "median of 5 runs "
            << Median(slotFill) << " ms (" << reopenedByFill / 5 << " reopened a run)\n"
            << "keyed full list among 32 addresses x 16 chunked 100 MB bodies, reopened when closed: slowest of 20, "
               "median of 5 runs "
            << Median(chunkedFlood) << " ms (" << reopenedByChunked / 5 << " reopened a run)\n"
            << "one chunked 100 MB body: \"" << chunkedStatus << "\" after " << chunkedMs << " ms, "
            << chunkedMb << " MB of it sent by then\n";
  return 0;
}
