// A trading day of East Money traffic from a cold start, time-compressed:
// the program as one process — the embedded data service (empty store,
// its own threads) and the desktop's polling that reaches East Money —
// with every request going through the one shared queue, on a clock that
// runs --scale times faster than real time. Prints per host what the hosts
// would see (requests in all, the most in any sliding minute and five
// minutes, the most at once, the first fill against the rest of the day)
// and when each kind of cell was complete. Exits non-zero when a host saw
// two requests at once or more than the per-minute or five-minute budget.
//
// The desktop's parts that reach East Money: the popularity column (a
// round asked for every 30 s in 09:15–15:05 and 15:20–23:59, as the price
// and ST information refreshes ask) and the watchlist (every 2 minutes in
// 09:15–15:01, the service's public quote of each stock, East Money's quote
// host itself only when that answer is empty). The desktop's feed pass, price
// refresh and column-change checks ask only the service, never East Money,
// so they are left out.
//
// The hosts are the loopback fakes of EastMoneyFakes.h, answering at once.
//
//   bench_traffic_day [--stocks N] [--scale X] [--until HH:MM]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "EastMoneyFakes.h"
#include "common/Clock.h"
#include "common/BatchQuotes.h"
#include "common/EastMoneyRequests.h"
#include "common/HostPacer.h"
#include "common/PacingClock.h"
#include "common/WebFetch.h"
#include "dataservice/DataService.h"
#include "research/PopularityRanks.h"
#include "shell/Services.h"
#include "shell/Shell.h"
#include "shell/Workers.h"
#include "stlist/StList.h"
#include "support/RecordingPlatform.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using namespace kestrova;
using namespace kestrova::bench;
using Steady = std::chrono::steady_clock;

// Clock and PacingClock both call their reading Now(); a class can give
// both only through a side each.
class MarketSide : public Clock {
 public:
  MarketTime Now() const final { return MarketNow(); }
  virtual MarketTime MarketNow() const = 0;
};

class PacingSide : public PacingClock {
 public:
  TimePoint Now() const final { return PacingNow(); }
  virtual TimePoint PacingNow() const = 0;
};

// The day on fast forward: market time and the queue's time both run
// `scale` times faster than real time from Begin() on (standing at the
// start before), and a wait lasts the real equivalent of its span.
class SimClock final : public MarketSide, public PacingSide {
 public:
  SimClock(MarketTime start, int scale) : start_(start), scale_(scale) {}

  // Time starts running; the queue's time points count from this moment.
  void Begin() { epoch_.store(Steady::now().time_since_epoch().count()); }

  // Time since the start, on the sped-up clock.
  Steady::duration Elapsed() const {
    Steady::rep epoch = epoch_.load();
    return epoch == 0 ? Steady::duration{} : (Steady::now() - Epoch()) * scale_;
  }
  Steady::duration SinceStart(TimePoint t) const { return t - Epoch(); }
  MarketTime Start() const { return start_; }

  MarketTime MarketNow() const override { return start_ + std::chrono::duration_cast<std::chrono::milliseconds>(Elapsed()); }
  TimePoint PacingNow() const override { return Epoch() + Elapsed(); }

  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, TimePoint until) override {
    wake.wait_until(lock, RealAt(until - Epoch()));
  }
  void SleepUntil(MarketTime t) const { std::this_thread::sleep_until(RealAt(t - start_)); }
  void SleepFor(Steady::duration span) const { std::this_thread::sleep_for(Real(span)); }

  // A span of sped-up time in real time, rounded up so that a wait never
  // ends before its moment.
  template <class Rep, class Period>
  Steady::duration Real(std::chrono::duration<Rep, Period> span) const {
    Steady::duration d = std::chrono::duration_cast<Steady::duration>(span);
    return (d + Steady::duration(scale_ - 1)) / scale_;
  }

 private:
  Steady::time_point Epoch() const { return Steady::time_point(Steady::duration(epoch_.load())); }
  Steady::time_point RealAt(Steady::duration sinceStart) const { return Epoch() + Real(sinceStart); }

  MarketTime start_;
  int scale_;
  std::atomic<Steady::rep> epoch_{0};
};

// What the hosts were sent, from the queue's side: each request's host and
// start on the sped-up clock, and how many were on the line at once.
class Traffic {
 public:
  struct Start {
    std::string host;
    PacingClock::TimePoint at;
  };

  FetchResult Send(const WebFetch& web, const ServiceRequest& request, const SimClock& clock) {
    const std::string host = PacedHostOf(request.request.url);
    {
      std::lock_guard lock(mutex_);
      starts_.push_back({host, clock.PacingNow()});
      mostAtOnce_[host] = std::max(mostAtOnce_[host], ++atOnce_[host]);
    }
    FetchResult result = kestrova::Send(web, request);
    std::lock_guard lock(mutex_);
    --atOnce_[host];
    return result;
  }

  std::vector<Start> Starts() const {
    std::lock_guard lock(mutex_);
    return starts_;
  }
  int MostAtOnce(const std::string& host) const {
    std::lock_guard lock(mutex_);
    auto found = mostAtOnce_.find(host);
    return found == mostAtOnce_.end() ? 0 : found->second;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Start> starts_;
  std::map<std::string, int> atOnce_;
  std::map<std::string, int> mostAtOnce_;
};

// The most starts in any window of `span` (a start exactly `span` after
// another is in the next window, as the queue's budget counts).
int MostInWindow(const std::vector<Steady::duration>& sorted, Steady::duration span) {
  int most = 0;
  for (std::size_t first = 0, last = 0; first < sorted.size(); ++first) {
    while (last < sorted.size() && sorted[last] - sorted[first] < span) {
      ++last;
    }
    most = std::max(most, static_cast<int>(last - first));
  }
  return most;
}

// "+h:mm:ss"
std::string SpanText(Steady::duration d) {
  long long s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  char text[32];
  std::snprintf(text, sizeof text, "+%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  return text;
}

std::string TimeText(MarketTime t) {
  DateTimeParts p = Split(t);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                p.second);
  return text;
}

// The desktop's watchlist: a round every interval while monitoring, which
// stops after a round that ends outside 09:15–15:01.
class Watchlist {
 public:
  Watchlist(std::vector<std::string> codes, Services& services, const std::string& serviceBase, const SimClock& clock)
      : codes_(std::move(codes)), services_(services), serviceBase_(serviceBase), clock_(clock) {}

  void Tick() {
    bool idle = false;
    if (!monitoring_.load() || !running_.compare_exchange_strong(idle, true)) {
      return;  // a round that outlasts the interval is not joined by another
    }
    if (!services_.workers.Start("watchlist round", [this] {
          Round();
          running_.store(false);
        })) {
      running_.store(false);
    }
  }
  void Stop() { monitoring_.store(false); }

  std::atomic<int> rounds{0};
  std::atomic<int> fromService{0};
  std::atomic<int> fallbacks{0};

 private:
  void Round() {
    ++rounds;
    // As the desktop polls: every code in one request to the service; East
    // Money itself, batched, only when no service was reached at all and
    // never while the quote family is refused.
    std::string symbols;
    for (const std::string& code : codes_) {
      symbols += (symbols.empty() ? "" : ",") + code;
    }
    ServiceRequest ask;
    ask.request.url = serviceBase_ + "/api/public/stock_bid_ask_em?symbols=" + symbols;
    ask.request.timeoutSeconds = 5;
    const FetchResult served = Send(services_.web, ask);
    if (served.status != 0 || served.droppedByPeer || served.silent) {
      ++fromService;
    } else if (monitoring_.load() && !services_.eastMoney.IsBanned(PacedHostOf(services_.endpoints.quoteBase))) {
      ++fallbacks;
      for (const std::vector<std::string>& group : BatchQuoteGroups(codes_)) {
        services_.eastMoney.PacedSend(BatchQuoteRequest(services_.endpoints, group));
      }
    }
    if (!InTimeWindow(clock_.MarketNow(), "09:15", "15:01")) {
      monitoring_.store(false);
    }
  }

  std::vector<std::string> codes_;
  Services& services_;
  std::string serviceBase_;
  const SimClock& clock_;
  std::atomic<bool> monitoring_{true};
  std::atomic<bool> running_{false};
};

struct Options {
  int stocks = 200;
  int scale = 60;
  int untilMinutes = 16 * 60 + 30;
};

std::optional<Options> ReadOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    if (i + 1 >= argc) {
      return std::nullopt;
    }
    std::string value = argv[++i];
    if (name == "--until") {
      int h = 0;
      int m = 0;
      if (std::sscanf(value.c_str(), "%d:%d", &h, &m) != 2 || h < 9 || h > 23 || m < 0 || m > 59) {
        return std::nullopt;
      }
      options.untilMinutes = h * 60 + m;
      continue;
    }
    long number = std::strtol(value.c_str(), nullptr, 10);
    if (number <= 0) {
      return std::nullopt;
    }
    if (name == "--stocks") {
      options.stocks = static_cast<int>(number);
    } else if (name == "--scale") {
      options.scale = static_cast<int>(number);
    } else {
      return std::nullopt;
    }
  }
  return options;
}

// When each kind of cell was first complete, since the start.
struct Milestones {
  std::optional<Steady::duration> board, facts, announcements, ranks, newFactsDay;

  std::optional<Steady::duration> FirstFill() const {
    if (!board || !facts || !announcements || !ranks) {
      return std::nullopt;
    }
    return std::max({*board, *facts, *announcements, *ranks});
  }
};

bool AllRanked(const StList& list, int n) {
  if (list.RowCount() < n) {
    return false;
  }
  for (const StRow& row : list.Snapshot()) {
    if (row.cells[kColPopularity].empty()) {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Options> read = ReadOptions(argc, argv);
  if (!read) {
    std::fprintf(stderr, "usage: %s [--stocks N] [--scale X] [--until HH:MM]\n", argv[0]);
    return 2;
  }
  const Options options = *read;
  const int n = options.stocks;
  const std::vector<Stock> stocks = Universe(n);

  SimClock clock(MakeMarketTime(2026, 12, 14, 9, 0, 0), options.scale);
  const MarketTime until = clock.Start() + std::chrono::minutes(options.untilMinutes - 9 * 60);
  const MarketTime newFactsDay = MakeMarketTime(2026, 12, 14, 16, 0, 0);
  FakeEastMoney hosts(stocks, 0ms, [&clock] { return TimeText(clock.MarketNow()); });
  const Endpoints endpoints = hosts.PointedEndpoints();
  const PacingSettings pacing = EastMoneyPacing(endpoints);

  std::mutex logMutex;
  std::vector<std::string> log;
  auto logLine = [&](const std::string& line) {
    std::lock_guard lock(logMutex);
    log.push_back(line);
  };

  // The process's one East Money queue, shared by the service and the desktop.
  WebFetch web;
  Traffic traffic;
  HostPacer pacer([&](const ServiceRequest& request) { return traffic.Send(web, request, clock); }, pacing, logLine,
                  clock);

  test::TempDir dir;
  dataservice::DataServiceOptions serviceOptions;
  serviceOptions.dataDir = dir.Path() / "service";
  serviceOptions.autoRefresh = true;
  serviceOptions.pacing = pacing;
  serviceOptions.sharedPacer = &pacer;
  serviceOptions.lookInterval = std::max<std::chrono::milliseconds>(
      1ms, std::chrono::duration_cast<std::chrono::milliseconds>(clock.Real(1s)));
  serviceOptions.quoteFreshFor = std::chrono::duration_cast<std::chrono::milliseconds>(clock.Real(3s));
  dataservice::DataService service(endpoints, clock, serviceOptions, logLine);

  test::RecordingPlatform platform;
  Workers workers;
  Shell shell(clock, {});
  StList list;
  Services services{clock, platform, workers, shell, web, pacer, endpoints, dir.Path()};
  PopularityRanks popularity(services, list);

  std::printf("traffic day: %d stocks, %s to %02d:%02d Beijing time, %dx real time; pacing %lld ms, %d a minute, "
              "%d in five minutes\n",
              n, TimeText(clock.Start()).c_str(), options.untilMinutes / 60, options.untilMinutes % 60, options.scale,
              static_cast<long long>(pacing.pause.count()), pacing.perMinute, pacing.perFiveMinutes);
  std::fflush(stdout);

  const Steady::time_point realStart = Steady::now();
  clock.Begin();
  if (!service.Start()) {
    std::fprintf(stderr, "the service did not start\n");
    return 1;
  }
  // Three stocks of the board and two that are not on it.
  Watchlist watchlist({stocks[5 % n].code, stocks[50 % n].code, stocks[120 % n].code, "600519", "000858"}, services,
                      service.BaseUrl(), clock);

  Milestones at;
  int popularityAsks = 0;
  int popularityRounds = 0;
  bool listRefetched = false;
  MarketTime nextPopularity = clock.Start();
  MarketTime nextWatch = MakeMarketTime(2026, 12, 14, 9, 15, 0);
  MarketTime nextReport = clock.Start() + 30min;
  while (true) {
    const MarketTime now = clock.MarketNow();
    if (now >= until) {
      break;
    }
    const Steady::duration since = now - clock.Start();
    const dataservice::ServiceProgress progress = service.Progress();
    if (!at.board && progress.stocks == n) {
      at.board = since;
    }
    if (!at.facts && progress.stocks == n && progress.factsDone == n) {
      at.facts = since;
    }
    if (!at.announcements && progress.stocks == n && progress.announcementsDone == n) {
      at.announcements = since;
    }
    // Once the service has every stock's facts and announcements in, the
    // desktop fetches the whole list again, ranks included (the embedded
    // service asks for that fetch).
    if (!listRefetched && list.RowCount() == n && progress.factsDone == n && progress.announcementsDone == n) {
      listRefetched = true;
      for (const dataservice::StockRow& stock : service.Store().Rows()) {
        list.EditRowByCode(stock.stockid, [&](StList::RowEditor& row) {
          row.Write(kColPopularity, std::to_string(std::max(0LL, stock.rank)));
        });
      }
    }
    if (!at.ranks && AllRanked(list, n)) {
      at.ranks = since;
    }
    if (!at.newFactsDay && now >= newFactsDay && progress.stocks == n && progress.factsDone == n) {
      at.newFactsDay = since;
    }
    if (now >= nextPopularity) {
      nextPopularity += 30s;
      // The desktop's list is the service's: it has rows once the service
      // has stored the board.
      if (list.RowCount() == 0) {
        std::vector<StRow> rows;
        for (const std::string& code : service.Store().UniverseCodes()) {
          rows.emplace_back().cells[kColCode] = code;
        }
        list.AppendRows(std::move(rows));
      }
      if (list.RowCount() > 0 && (InTimeWindow(now, "09:15", "15:05") || InTimeWindow(now, "15:20", "23:59"))) {
        std::vector<std::string> codes;
        for (const StRow& row : list.Snapshot()) {
          codes.push_back(row.Code());
        }
        ++popularityAsks;
        popularityRounds += popularity.StartDueRound(std::move(codes)) ? 1 : 0;
      }
    }
    if (now >= nextWatch) {
      nextWatch += 2min;
      watchlist.Tick();
    }
    if (now >= nextReport) {
      nextReport += 30min;
      std::printf("  %s  board %d, facts %d, announcements %d, ranks %s, requests %zu\n", SpanText(since).c_str(),
                  progress.stocks, progress.factsDone, progress.announcementsDone, at.ranks ? "all" : "not all",
                  traffic.Starts().size());
      std::fflush(stdout);
    }
    clock.SleepUntil(std::min({nextPopularity, nextWatch, now + 3s}));
  }

  // The desktop closes: its polling ends, the service stops, what still
  // waits in the queue leaves it.
  watchlist.Stop();
  service.Stop();
  pacer.CancelAll();
  web.CancelAll();
  const bool workersEnded = workers.Stop(30s);
  const double realSeconds = std::chrono::duration<double>(Steady::now() - realStart).count();

  // Per host, from the queue's records and the hosts' own counts.
  const std::optional<Steady::duration> fillEnd = at.FirstFill();
  std::map<std::string, std::vector<Steady::duration>> startsByHost;
  for (const Traffic::Start& start : traffic.Starts()) {
    startsByHost[start.host].push_back(clock.SinceStart(start.at));
  }
  bool calm = workersEnded;
  // "at once": the most requests the host had on hand at one moment, and
  // the most the queue had sent to it that had not come back.
  std::printf("\n%-18s %8s %8s %9s %8s %8s %10s %8s\n", "host", "requests", "max/60s", "max/300s", "at host",
              "at send", "first fill", "rest");
  std::size_t total = 0;
  for (const CountingHost* host : hosts.Hosts()) {
    const std::string key = PacedHostOf(host->server.BaseUrl());
    std::vector<Steady::duration>& starts = startsByHost[key];
    std::sort(starts.begin(), starts.end());
    const int perMinute = MostInWindow(starts, 60s);
    const int perFive = MostInWindow(starts, 300s);
    const std::size_t inFill =
        fillEnd ? static_cast<std::size_t>(std::lower_bound(starts.begin(), starts.end(), *fillEnd) - starts.begin())
                : starts.size();
    const int atOnce = host->MostInFlight();
    const int sentAtOnce = traffic.MostAtOnce(key);
    const bool ok = atOnce <= 1 && sentAtOnce <= 1 && perMinute <= pacing.perMinute && perFive <= pacing.perFiveMinutes;
    calm = calm && ok;
    total += starts.size();
    std::printf("%-18s %8zu %8d %9d %8d %8d %10zu %8zu%s\n", host->Name().c_str(), starts.size(), perMinute, perFive,
                atOnce, sentAtOnce, inFill, starts.size() - inFill, ok ? "" : "  OVER");
    if (host->Count() != starts.size()) {
      std::printf("%-18s %8zu requests arrived at the host\n", "", host->Count());
    }
  }
  std::printf("%-18s %8zu\n", "total", total);

  auto stage = [](const char* name, const std::optional<Steady::duration>& when) {
    std::printf("%-44s %s\n", name, when ? SpanText(*when).c_str() : "never");
  };
  std::printf("\nsince 09:00:00 (virtual)\n");
  stage("board stored with all stocks", at.board);
  stage("company facts in for all stocks", at.facts);
  stage("announcement cells derived for all stocks", at.announcements);
  stage("popularity rank on every desktop row", at.ranks);
  stage("first fill complete", fillEnd);
  stage("company facts of the new facts day (16:00)", at.newFactsDay);
  std::printf("\ndesktop: %d popularity round asks, %d rounds started; %d watchlist rounds, %d quotes from the "
              "service, %d from East Money's quote host\n",
              popularityAsks, popularityRounds, watchlist.rounds.load(), watchlist.fromService.load(),
              watchlist.fallbacks.load());
  {
    std::lock_guard lock(logMutex);
    std::size_t shown = 0;
    for (const std::string& line : log) {
      if (NotableLogLine(line) && shown++ < 20) {
        std::printf("log: %s\n", line.c_str());
      }
    }
  }
  for (const std::string& line : SplitNonEmpty(shell.LogText(), "\r\n")) {
    std::printf("desktop log: %s\n", line.c_str());
  }
  std::printf("real time %.0f s; one request at a time and within budget on every host: %s\n", realSeconds,
              calm ? "yes" : "NO");
  return calm ? 0 : 1;
}
