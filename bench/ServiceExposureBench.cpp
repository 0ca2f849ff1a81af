// The data service facing hostile clients, in figures (medians of 5 runs):
// a keyed full list while 16 clients ask public quotes of a quote host that
// never answers; a normal request while 200 connections send their headers
// a byte a second, and the stop with them open; resident memory after 8
// concurrent 100 MB bodies; the answer to a 1,100-range header.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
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
  Service() {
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
  auto [before, after] = MemoryAfterLargeBodies();
  auto [plain, ranged] = RangedAnswer();
  std::cout << "keyed full list, 16 clients on a silent quote host: slowest of 20, median of 5 runs "
            << Median(quoteLoad) << " ms\n"
            << "keyed full list among 200 byte-a-second senders: slowest of 20, median of 5 runs " << Median(slowList)
            << " ms\n"
            << "service stop with 200 slow connections open: median " << Median(stop) << " ms\n"
            << "resident memory: " << before / 1024 << " MB before, " << after / 1024
            << " MB after 8 concurrent 100 MB bodies (peak " << ResidentKb("VmHWM:") / 1024 << " MB)\n"
            << "1,100-range header: " << ranged << " bytes against " << plain << " plain\n";
  return 0;
}
