// A day of East Money traffic from a cold start, time-compressed: one
// machine (one address) running the program — the embedded data service
// (empty store, its own threads) and the desktop's parts that reach East
// Money — and, with --watcher, a kestrova-watch beside it that holds the
// monitors and polls the watchlist (the desktop then polls none). The two
// share what the programs share on one machine: their queues draw on one
// pacing file (one budget and one ban per family, on the sped-up clock), and
// the watcher finds the desktop's service through the service claim file
// and asks it rather than starting its own. Alone, the desktop paces by
// itself and claims nothing. The clock runs --scale times
// faster than real time, and so does every deadline and time-out (the
// service's quote deadline, the desktop's time-out on the service, every
// request's time-out), so fallbacks happen when they would.
//
// The hosts are the loopback fakes of EastMoneyFakes.h; what arrives at them
// is counted by family (as the queue's settings name them) and by path, so
// whatever the program sends — a snapshot per stock or one batched quote, one
// service per machine or two — is what the tables show. A --ban makes every
// host of a family refuse for a stretch of the first day (the connection
// closed after the headers, or --ban-answer 403), as East Money's quote hosts
// do for a whole address.
//
// The desktop's parts that reach East Money: the popularity column (a round
// asked for every 30 s in 09:15–15:05 and 15:20–23:59, as the price and ST
// information refreshes ask) and the watchlist's price polling (the
// product's own polling, each round at its interval in 09:15–15:01; the
// desktop's monitoring ends after the first round outside those hours, the
// watcher's goes on every day). The feed pass, price refresh and
// column-change checks ask only the service, never East Money.
//
//   bench_traffic_day [--stocks N] [--scale X] [--start HH:MM] [--hours H]
//                     [--watchlist N] [--date YYYY-MM-DD] [--ban FAMILY@HH:MM-HH:MM]...
//                     [--ban-answer close|403] [--watcher]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "EastMoneyFakes.h"
#include "announce/Notifier.h"
#include "announce/WebhookSender.h"
#include "common/AtomicFile.h"
#include "common/Clock.h"
#include "common/EastMoneyRequests.h"
#include "common/Gbk.h"
#include "common/HostPacer.h"
#include "common/PacingClock.h"
#include "common/WebFetch.h"
#include "dataservice/DataService.h"
#include "lines/ServerLines.h"
#include "research/PopularityRanks.h"
#include "shell/ClosingFlag.h"
#include "shell/Form.h"
#include "shell/MainFormControls.h"
#include "shell/Services.h"
#include "shell/Shell.h"
#include "shell/Workers.h"
#include "stlist/StList.h"
#include "support/RecordingPlatform.h"
#include "support/TempDir.h"
#include "watchlist/WatchColumns.h"
#include "watchlist/WatchFile.h"
#include "watchlist/Watchlist.h"
#include "wiring/DataServiceClaim.h"
#include "wiring/EmbeddedDataService.h"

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

// The most starts in any window of `span` (a start exactly `span` after
// another is in the next window, as the queue's budget counts).
int MostInWindow(const std::vector<long long>& sorted, long long span) {
  int most = 0;
  for (std::size_t first = 0, last = 0; first < sorted.size(); ++first) {
    while (last < sorted.size() && sorted[last] - sorted[first] < span) {
      ++last;
    }
    most = std::max(most, static_cast<int>(last - first));
  }
  return most;
}

constexpr long long kMinuteMs = 60'000;

std::string TimeText(MarketTime t) {
  DateTimeParts p = Split(t);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                p.second);
  return text;
}

std::string ClockText(MarketTime t) {
  DateTimeParts p = Split(t);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", p.hour, p.minute, p.second);
  return text;
}

// "+h:mm:ss"
std::string SpanText(Steady::duration d) {
  long long s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  char text[32];
  std::snprintf(text, sizeof text, "%s%lld:%02lld:%02lld", s < 0 ? "-" : "+", std::llabs(s) / 3600,
                std::llabs(s) / 60 % 60, std::llabs(s) % 60);
  return text;
}

// A family refused for a stretch of the first day, in minutes of the day.
struct Ban {
  std::string family;
  int fromMinute = 0;
  int toMinute = 0;
};

struct Options {
  int stocks = 200;
  int scale = 120;
  int startMinute = 10 * 60 + 30;
  int hours = 24;
  int watchlist = 20;
  bool watcher = false;
  int banAnswer = -1;  // closed connections
  std::vector<Ban> bans;
  // The first day; a day of the annual-report season (January to April)
  // asks the season's forecasts hourly instead of daily.
  int year = 2026;
  int month = 12;
  int day = 14;
};

std::optional<int> MinuteOfDay(const std::string& text) {
  int h = 0;
  int m = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%d:%d%c", &h, &m, &tail) != 2 || h < 0 || h > 24 || m < 0 || m > 59 ||
      h * 60 + m > 24 * 60) {
    return std::nullopt;
  }
  return h * 60 + m;
}

std::optional<Options> ReadOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    if (name == "--watcher") {
      options.watcher = true;
      continue;
    }
    if (i + 1 >= argc) {
      return std::nullopt;
    }
    std::string value = argv[++i];
    if (name == "--start") {
      std::optional<int> minute = MinuteOfDay(value);
      if (!minute || *minute >= 24 * 60) {
        return std::nullopt;
      }
      options.startMinute = *minute;
      continue;
    }
    if (name == "--ban") {
      // quote@10:00-12:00
      const std::size_t at = value.find('@');
      const std::size_t dash = value.find('-', at == std::string::npos ? 0 : at);
      if (at == std::string::npos || at == 0 || dash == std::string::npos) {
        return std::nullopt;
      }
      std::optional<int> from = MinuteOfDay(value.substr(at + 1, dash - at - 1));
      std::optional<int> to = MinuteOfDay(value.substr(dash + 1));
      if (!from || !to || *to <= *from) {
        return std::nullopt;
      }
      options.bans.push_back({value.substr(0, at), *from, *to});
      continue;
    }
    if (name == "--date") {
      char tail = 0;
      if (std::sscanf(value.c_str(), "%d-%d-%d%c", &options.year, &options.month, &options.day, &tail) != 3 ||
          options.year < 2000 || options.month < 1 || options.month > 12 || options.day < 1 || options.day > 31) {
        return std::nullopt;
      }
      continue;
    }
    if (name == "--ban-answer") {
      if (value == "close") {
        options.banAnswer = -1;
      } else if (value == "403" || value == "429") {
        options.banAnswer = std::atoi(value.c_str());
      } else {
        return std::nullopt;
      }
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
    } else if (name == "--hours") {
      options.hours = static_cast<int>(number);
    } else if (name == "--watchlist") {
      options.watchlist = static_cast<int>(number);
    } else {
      return std::nullopt;
    }
  }
  return options;
}

// What the processes of one machine share, as the programs find it in the
// user's shared folder; an empty folder: nothing shared.
struct Sharing {
  std::filesystem::path folder;
};

// One program on the machine: its East Money queue, its embedded data
// service (or, when another process of the machine runs one, that one), and
// the parts of it that reach East Money themselves.
class Process {
 public:
  Process(std::string name, const Endpoints& endpoints, SimClock& clock, const std::filesystem::path& runDir,
          const dataservice::DataServiceOptions& serviceOptions, int scale, const Sharing& sharing)
      : name_(std::move(name)),
        clock_(clock),
        endpoints_(endpoints),
        web_(Limits(scale)),
        pacer_(
            [this](const ServiceRequest& request) {
              {
                std::lock_guard lock(sentMutex_);
                sent_[pacer_.FamilyOf(PacedHostOf(request.request.url))].push_back(
                    std::chrono::duration_cast<std::chrono::milliseconds>(clock_.Elapsed()).count());
              }
              return kestrova::Send(web_, request);
            },
            SharedPacing(EastMoneyPacing(endpoints), sharing), [this](const std::string& line) { Log(line); },
            clock),
        shell_(clock, {}),
        runDir_(runDir) {
    pacer_.SetTimeOfDay(MarketTimeOfDay(clock));
    if (!sharing.folder.empty()) {
      claim_ = std::make_unique<DataServiceClaim>(sharing.folder);
    }
    dataservice::DataServiceOptions options = serviceOptions;
    options.dataDir = runDir / ("data-" + name_);
    options.sharedPacer = &pacer_;
    options.fetchLimits = Limits(scale);
    service_ = std::make_unique<dataservice::DataService>(endpoints, clock, options,
                                                          [this](const std::string& line) { Log(line); });
  }

  // Starts the service, or finds the one another process runs, as the
  // programs' embedded service does when shared; then builds, pointed at
  // it, the parts that ask it.
  bool Start(bool popularityColumn) {
    if (claim_ && claim_->Claim() == DataServiceClaim::Outcome::Running) {
      const RunningDataService& running = claim_->Found();
      endpoints_.salt = running.salt;
      endpoints_.account = running.account;
      PointServerLinesAt(endpoints_, running.port);
      service_.reset();
      Log("uses the data service at 127.0.0.1:" + std::to_string(running.port));
    } else {
      if (!service_->Start()) {
        return false;
      }
      if (claim_ && claim_->Held() &&
          !claim_->Announce({"127.0.0.1", service_->Port(), endpoints_.salt, endpoints_.account, 0})) {
        return false;
      }
      PointServerLinesAt(endpoints_, service_->Port());
    }
    services_ = std::make_unique<Services>(
        Services{clock_, platform_, workers_, shell_, web_, pacer_, endpoints_, runDir_});
    mainform::AddMainFormControls(mainForm_);
    lines_ = std::make_unique<ServerLines>(mainForm_, endpoints_, clock_);
    webhooks_ = std::make_unique<WebhookSender>(web_, endpoints_);
    notifier_ = std::make_unique<Notifier>(*services_, mainForm_, *lines_, *webhooks_);
    watchlist_ = std::make_unique<Watchlist>(*services_, mainForm_, list_, *notifier_, *lines_, life_);
    watchlist_->records.LoadWatchFile();
    if (popularityColumn) {
      popularity_ = std::make_unique<PopularityRanks>(*services_, list_);
    }
    return true;
  }

  // A watchlist round on a worker at its interval, unless one still runs.
  void WatchTick() {
    bool idle = false;
    if (!watchRunning_.compare_exchange_strong(idle, true)) {
      return;
    }
    ++watchRounds_;
    if (!workers_.Start("watchlist round", [this] {
          watchlist_->polling.ScheduledRound();
          watchRunning_.store(false);
        })) {
      watchRunning_.store(false);
    }
  }
  std::chrono::milliseconds WatchInterval() { return watchlist_->polling.IntervalUsed(); }
  int WatchRounds() const { return watchRounds_.load(); }
  bool AllWatchPriced() const {
    const std::vector<WatchRow> rows = watchlist_->list.Snapshot();
    return !rows.empty() && std::all_of(rows.begin(), rows.end(), [](const WatchRow& row) {
      return !row.Cell(watch::kColPrice).empty();
    });
  }

  dataservice::DataService& Service() { return *service_; }
  // Runs its own service (not another process's).
  bool OwnsService() const { return service_ != nullptr; }
  StList& List() { return list_; }
  PopularityRanks* Popularity() { return popularity_.get(); }
  const std::string& Name() const { return name_; }
  Shell& ProcessShell() { return shell_; }
  // When the queue sent each request (ms since the start), by family.
  std::map<std::string, std::vector<long long>> Sent() const {
    std::lock_guard lock(sentMutex_);
    return sent_;
  }
  std::vector<std::string> LogLines() const {
    std::lock_guard lock(logMutex_);
    return log_;
  }

  // The program closes: its polling ends, the service stops, what still
  // waits in the queue leaves it.
  bool Stop() {
    if (watchlist_) {
      watchlist_->polling.StopMonitoring();
    }
    platform_.SetClosing();
    if (service_) {
      service_->Stop();
    }
    if (claim_) {
      claim_->Release();
    }
    pacer_.CancelAll();
    web_.CancelAll();
    return workers_.Stop(30s);
  }

 private:
  // The queue's settings, drawing on the machine's pacing file when shared.
  static PacingSettings SharedPacing(PacingSettings settings, const Sharing& sharing) {
    if (!sharing.folder.empty()) {
      settings.sharedFile = sharing.folder / kSharedPacingFileName;
    }
    return settings;
  }
  static FetchLimits Limits(int scale) {
    FetchLimits limits;
    limits.timeScale = scale;
    return limits;
  }
  void Log(const std::string& line) {
    std::lock_guard lock(logMutex_);
    log_.push_back(ClockText(clock_.MarketNow()) + " " + line);
  }

  std::string name_;
  SimClock& clock_;
  Endpoints endpoints_;
  WebFetch web_;
  mutable std::mutex sentMutex_;
  std::map<std::string, std::vector<long long>> sent_;
  HostPacer pacer_;
  test::RecordingPlatform platform_;
  Workers workers_;
  Shell shell_;
  std::filesystem::path runDir_;
  mutable std::mutex logMutex_;
  std::vector<std::string> log_;
  std::unique_ptr<DataServiceClaim> claim_;
  std::unique_ptr<dataservice::DataService> service_;
  std::unique_ptr<Services> services_;
  Form mainForm_;
  StList list_;
  ClosingFlag life_;
  std::unique_ptr<ServerLines> lines_;
  std::unique_ptr<WebhookSender> webhooks_;
  std::unique_ptr<Notifier> notifier_;
  std::unique_ptr<Watchlist> watchlist_;
  std::unique_ptr<PopularityRanks> popularity_;
  std::atomic<bool> watchRunning_{false};
  std::atomic<int> watchRounds_{0};
};

// The watch file of the run directory: `count` stocks, three in four of
// them from the ST board, the rest from the rest of the market.
void WriteWatchFile(const std::filesystem::path& runDir, const std::vector<Stock>& market, int st, int count) {
  std::vector<WatchRow> rows;
  const int fromBoard = std::min(st, count - count / 4);
  for (int k = 0; k < count; ++k) {
    const std::size_t index = k < fromBoard ? static_cast<std::size_t>(k * st / std::max(1, fromBoard))
                                            : static_cast<std::size_t>(st + 97 * (k - fromBoard) + 11);
    const Stock& s = market[index % market.size()];
    WatchRow& row = rows.emplace_back();
    row.cells[watch::kColCode] = s.code;
    row.cells[watch::kColName] = s.name;
  }
  std::filesystem::create_directories(WatchFile::PathIn(runDir).parent_path());
  WriteFileAtomically(WatchFile::PathIn(runDir), Utf8ToGbk(WatchFileText(rows)));
}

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

// When each kind of cell was first complete.
struct Milestones {
  std::optional<MarketTime> board, facts, announcements, ranks, watchlist, countdowns, newFactsDay;
};

}  // namespace

int main(int argc, char** argv) {
  std::optional<Options> read = ReadOptions(argc, argv);
  if (!read) {
    std::fprintf(stderr,
                 "usage: %s [--stocks N] [--scale X] [--start HH:MM] [--hours H] [--watchlist N] "
                 "[--date YYYY-MM-DD] [--ban FAMILY@HH:MM-HH:MM]... [--ban-answer close|403] [--watcher]\n",
                 argv[0]);
    return 2;
  }
  const Options options = *read;
  const int n = options.stocks;
  const std::vector<Stock> stocks = Universe(n);
  const MarketTime day = MakeMarketTime(options.year, options.month, options.day, 0, 0, 0);
  auto dayAt = [&day](int minute) { return day + std::chrono::minutes(minute); };

  SimClock clock(dayAt(options.startMinute), options.scale);
  const MarketTime until = clock.Start() + std::chrono::hours(options.hours);
  const MarketTime newFactsDay = dayAt(16 * 60);
  FakeEastMoney hosts(stocks, 0ms, [&clock] { return TimeText(clock.MarketNow()); });
  const Endpoints endpoints = hosts.PointedEndpoints();
  const PacingSettings pacing = EastMoneyPacing(endpoints);
  // The families as the queue's settings name them, for the hosts' records.
  HostPacer namer([](const ServiceRequest&) { return FetchResult{}; }, pacing, {}, clock);
  // A host of no family is a family of its own, named as the fake is.
  auto familyOf = [&namer](const CountingHost& host) {
    const std::string address = PacedHostOf(host.server.BaseUrl());
    const std::string family = namer.FamilyOf(address);
    return family == address ? host.Name() : family;
  };

  // Every host of a family shares one gauge of requests at once and one
  // refusal schedule; the records are stamped on the sped-up clock.
  std::map<std::string, FamilyGauge> gauges;
  std::map<std::string, std::vector<std::pair<long long, long long>>> banWindows;  // ms since start
  for (const Ban& ban : options.bans) {
    const long long from = std::chrono::duration_cast<std::chrono::milliseconds>(dayAt(ban.fromMinute) - clock.Start()).count();
    const long long to = std::chrono::duration_cast<std::chrono::milliseconds>(dayAt(ban.toMinute) - clock.Start()).count();
    if (to > 0) {
      banWindows[ban.family].push_back({std::max(0LL, from), to});
    }
  }
  for (CountingHost* host : hosts.Hosts()) {
    const std::string family = familyOf(*host);
    host->gauge = &gauges[family];
    host->stamp = [&clock] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(clock.Elapsed()).count();
    };
    if (auto windows = banWindows.find(family); windows != banWindows.end()) {
      host->refuse = [spans = windows->second, answer = options.banAnswer](long long at) {
        for (const auto& [from, to] : spans) {
          if (at >= from && at < to) {
            return answer;
          }
        }
        return 0;
      };
    }
  }

  test::TempDir dir;
  const std::filesystem::path runDir = dir.Path() / "run";
  WriteWatchFile(runDir, hosts.Market(), n, options.watchlist);
  dataservice::DataServiceOptions serviceOptions;
  serviceOptions.autoRefresh = true;
  serviceOptions.pacing = pacing;
  serviceOptions.lookInterval = std::max<std::chrono::milliseconds>(
      1ms, std::chrono::duration_cast<std::chrono::milliseconds>(clock.Real(1s)));
  serviceOptions.quoteFreshFor = std::chrono::duration_cast<std::chrono::milliseconds>(clock.Real(3s));
  serviceOptions.quoteAnswerDeadline = std::chrono::duration_cast<std::chrono::milliseconds>(clock.Real(3s));
  // The gathering moment and the board read's freshness run on the day's
  // clock too: unscaled, the gathering outlasted every asker's deadline.
  serviceOptions.quoteGatherWindow = std::max<std::chrono::milliseconds>(
      1ms, std::chrono::duration_cast<std::chrono::milliseconds>(clock.Real(200ms)));
  serviceOptions.quoteBoardFreshFor = std::chrono::duration_cast<std::chrono::milliseconds>(clock.Real(45s));

  // The desktop first; the watcher (when asked) watches the same run
  // directory and holds its monitors. Together they share one folder, as
  // the programs share the user's: the pacing file and the service claim.
  Sharing sharing;
  if (options.watcher) {
    sharing.folder = dir.Path() / "shared";
  }
  std::vector<std::unique_ptr<Process>> processes;
  processes.push_back(
      std::make_unique<Process>("desktop", endpoints, clock, runDir, serviceOptions, options.scale, sharing));
  if (options.watcher) {
    processes.push_back(
        std::make_unique<Process>("watcher", endpoints, clock, runDir, serviceOptions, options.scale, sharing));
  }
  Process& desktop = *processes.front();
  Process& monitors = *processes.back();

  std::printf("traffic day: %d ST stocks (%zu on the market board), %d on the watchlist, %s for %d h, %dx real time, "
              "%s\n",
              n, hosts.Market().size(), options.watchlist, TimeText(clock.Start()).c_str(), options.hours,
              options.scale, options.watcher ? "desktop + kestrova-watch on one machine" : "desktop alone");
  for (const PacingFamily& family : pacing.families) {
    std::printf("  family %-14s pause %lld ms + up to %lld ms, %d a minute, %d in five minutes\n", family.name.c_str(),
                static_cast<long long>(family.pacing.pause.count()), static_cast<long long>(family.pacing.jitter.count()),
                family.pacing.perMinute, family.pacing.perFiveMinutes);
  }
  for (const Ban& ban : options.bans) {
    std::printf("  ban: %s refused %02d:%02d-%02d:%02d (%s)\n", ban.family.c_str(), ban.fromMinute / 60,
                ban.fromMinute % 60, ban.toMinute / 60, ban.toMinute % 60,
                options.banAnswer < 0 ? "connection closed unanswered" : std::to_string(options.banAnswer).c_str());
  }
  std::fflush(stdout);

  const Steady::time_point realStart = Steady::now();
  clock.Begin();
  for (std::size_t k = 0; k < processes.size(); ++k) {
    if (!processes[k]->Start(k == 0)) {
      std::fprintf(stderr, "the %s's service did not start\n", processes[k]->Name().c_str());
      return 1;
    }
  }
  if (options.watcher && processes.back()->OwnsService()) {
    std::fprintf(stderr, "the watcher started a service of its own beside the desktop's\n");
    return 1;
  }

  Milestones at;
  int popularityAsks = 0;
  int popularityRounds = 0;
  bool listRefetched = false;
  // The desktop's monitoring ends after its first round outside trading
  // hours; the watcher's rounds come every day.
  bool desktopMonitoring = true;
  MarketTime nextPopularity = clock.Start();
  MarketTime nextWatch = clock.Start();
  MarketTime nextReport = clock.Start() + 30min;
  while (true) {
    const MarketTime now = clock.MarketNow();
    if (now >= until) {
      break;
    }
    const dataservice::ServiceProgress progress = desktop.Service().Progress();
    if (!at.board && progress.stocks == n) {
      at.board = now;
    }
    if (!at.facts && progress.stocks == n && progress.factsDone == n) {
      at.facts = now;
    }
    if (!at.announcements && progress.stocks == n && progress.announcementsDone == n) {
      at.announcements = now;
    }
    StList& list = desktop.List();
    // Once the service has every stock's facts and announcements in, the
    // desktop fetches the whole list again, ranks included (the embedded
    // service asks for that fetch).
    if (!listRefetched && list.RowCount() == n && progress.factsDone == n && progress.announcementsDone == n) {
      listRefetched = true;
      for (const dataservice::StockRow& stock : desktop.Service().Store().Rows()) {
        list.EditRowByCode(stock.stockid, [&](StList::RowEditor& row) {
          row.Write(kColPopularity, std::to_string(std::max(0LL, stock.rank)));
        });
      }
    }
    if (!at.ranks && AllRanked(list, n)) {
      at.ranks = now;
    }
    if (!at.watchlist && monitors.AllWatchPriced()) {
      at.watchlist = now;
    }
    if (!at.countdowns && !desktop.Service().Store().DelistCountedDay().empty()) {
      at.countdowns = now;
    }
    if (!at.newFactsDay && now >= newFactsDay && progress.stocks == n && progress.factsDone == n) {
      at.newFactsDay = now;
    }
    if (now >= nextPopularity) {
      nextPopularity += 30s;
      // The desktop's list is the service's: it has rows once the service
      // has stored the board.
      if (list.RowCount() == 0) {
        std::vector<StRow> rows;
        for (const std::string& code : desktop.Service().Store().UniverseCodes()) {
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
        popularityRounds += desktop.Popularity()->StartDueRound(std::move(codes)) ? 1 : 0;
      }
    }
    if (now >= nextWatch) {
      nextWatch += monitors.WatchInterval();
      const bool trading = InTimeWindow(now, "09:15", "15:01");
      if (options.watcher ? trading : desktopMonitoring) {
        monitors.WatchTick();
        desktopMonitoring = desktopMonitoring && trading;
      }
    }
    if (now >= nextReport) {
      nextReport += 30min;
      std::size_t arrived = 0;
      for (const CountingHost* host : hosts.Hosts()) {
        arrived += host->Count();
      }
      std::printf("  %s  board %d, facts %d, announcements %d, ranks %s, watchlist %s, requests %zu\n",
                  ClockText(now).c_str(), progress.stocks, progress.factsDone, progress.announcementsDone,
                  at.ranks ? "all" : "not all", monitors.AllWatchPriced() ? "priced" : "not all", arrived);
      std::fflush(stdout);
    }
    clock.SleepUntil(std::min({nextPopularity, nextWatch, now + 3s}));
  }

  bool calm = true;
  for (std::unique_ptr<Process>& process : processes) {
    calm = process->Stop() && calm;
  }
  const double realSeconds = std::chrono::duration<double>(Steady::now() - realStart).count();

  // Per family, from what arrived at the hosts.
  struct FamilyCount {
    std::vector<long long> at;
    std::map<std::string, int> paths;
    int refused = 0;
    std::size_t unrouted = 0;  // arrived at a path no fake answers
    int slowestMs = 0;         // real time the slowest answer took to make
  };
  std::map<std::string, FamilyCount> families;
  for (const CountingHost* host : hosts.Hosts()) {
    FamilyCount& family = families[familyOf(*host)];
    const std::vector<CountingHost::Arrival> arrivals = host->Arrivals();
    for (const CountingHost::Arrival& arrival : arrivals) {
      family.at.push_back(arrival.at);
      ++family.paths[host->Name() + arrival.path];
      family.refused += arrival.refused ? 1 : 0;
    }
    family.unrouted += host->Count() - arrivals.size();
    family.slowestMs = std::max(family.slowestMs, host->SlowestMs());
  }
  // The same windows as the queues saw them when sending (all processes
  // together): a host counts arrivals, which the line's own delays move
  // closer or further apart.
  std::map<std::string, std::vector<long long>> sentByFamily;
  for (const std::unique_ptr<Process>& process : processes) {
    for (const auto& [family, sent] : process->Sent()) {
      std::vector<long long>& all = sentByFamily[family == PacedHostOf(hosts.stray.server.BaseUrl()) ? "other" : family];
      all.insert(all.end(), sent.begin(), sent.end());
    }
  }
  auto budgetOf = [&pacing](const std::string& name) {
    for (const PacingFamily& family : pacing.families) {
      if (family.name == name) {
        return family.pacing;
      }
    }
    return FamilyPacing{pacing.pause, 0ms, pacing.perMinute, pacing.perFiveMinutes};
  };
  std::printf("\n%-14s %8s %8s %9s %8s %10s %12s %13s\n", "family", "requests", "max/60s", "max/300s", "at once",
              "in a ban", "ban max/10m", "sent 60s/300s");
  std::size_t total = 0;
  for (auto& [name, family] : families) {
    std::sort(family.at.begin(), family.at.end());
    const int perMinute = MostInWindow(family.at, kMinuteMs);
    const int perFive = MostInWindow(family.at, 5 * kMinuteMs);
    const int atOnce = gauges[name].most.load();
    std::vector<long long> inBan;
    for (long long t : family.at) {
      for (const auto& [from, to] : banWindows[name]) {
        if (t >= from && t < to) {
          inBan.push_back(t);
        }
      }
    }
    const FamilyPacing budget = budgetOf(name);
    const bool ok = atOnce <= 1 && (budget.perMinute == 0 || perMinute <= budget.perMinute) &&
                    (budget.perFiveMinutes == 0 || perFive <= budget.perFiveMinutes);
    calm = calm && ok;
    total += family.at.size();
    std::vector<long long>& sent = sentByFamily[name];
    std::sort(sent.begin(), sent.end());
    std::printf("%-14s %8zu %8d %9d %8d %10zu %12d %6d/%-6d%s\n", name.c_str(), family.at.size(), perMinute, perFive,
                atOnce, inBan.size(), MostInWindow(inBan, 10 * kMinuteMs), MostInWindow(sent, kMinuteMs),
                MostInWindow(sent, 5 * kMinuteMs), ok ? "" : "  OVER");
    for (const auto& [path, count] : family.paths) {
      std::printf("%-14s   %6d  %s\n", "", count, path.c_str());
    }
    if (family.refused > 0) {
      std::printf("%-14s   %6d  refused\n", "", family.refused);
    }
    if (family.slowestMs > 0) {
      std::printf("%-14s   slowest answer made in %d ms real time (%.1f s on the day's clock)\n", "", family.slowestMs,
                  family.slowestMs * options.scale / 1000.0);
    }
    if (family.unrouted > 0) {
      std::printf("%-14s   %6zu  to paths no fake answers\n", "", family.unrouted);
    }
  }
  std::printf("%-14s %8zu\n", "total", total);
  if (processes.size() > 1) {
    for (const std::unique_ptr<Process>& process : processes) {
      std::printf("sent by the %s's queue:", process->Name().c_str());
      for (const auto& [family, sent] : process->Sent()) {
        std::printf(" %s %zu", family.c_str(), sent.size());
      }
      std::printf("\n");
    }
  }

  std::optional<MarketTime> banEnd;
  for (const Ban& ban : options.bans) {
    banEnd = std::max(banEnd.value_or(dayAt(ban.toMinute)), dayAt(ban.toMinute));
  }
  auto stage = [&](const char* name, const std::optional<MarketTime>& when) {
    if (!when) {
      std::printf("%-44s never\n", name);
      return;
    }
    std::printf("%-44s %s  %s after the start", name, ClockText(*when).c_str(), SpanText(*when - clock.Start()).c_str());
    if (banEnd) {
      std::printf(", %s after the ban", SpanText(*when - *banEnd).c_str());
    }
    std::printf("\n");
  };
  std::printf("\ncomplete (desktop's service and list; the watchlist of the process that polls it)\n");
  stage("board stored with all stocks", at.board);
  stage("company facts in for all stocks", at.facts);
  stage("announcement cells derived for all stocks", at.announcements);
  stage("popularity rank on every desktop row", at.ranks);
  stage("watchlist priced on every row", at.watchlist);
  stage("delisting countdowns counted (after close)", at.countdowns);
  stage("company facts of the new facts day (16:00)", at.newFactsDay);
  std::map<std::string, int> quotePaths = families["quote"].paths;
  std::printf("\ndesktop: %d popularity round asks, %d rounds started; %s: %d watchlist rounds, %d snapshot and %d "
              "batched quote requests in all\n",
              popularityAsks, popularityRounds, monitors.Name().c_str(), monitors.WatchRounds(),
              quotePaths[std::string("quote") + kSnapshotPath], quotePaths[std::string("quote") + kBatchQuotePath]);
  for (const std::unique_ptr<Process>& process : processes) {
    std::size_t shown = 0;
    for (const std::string& line : process->LogLines()) {
      if (NotableLogLine(line) && shown++ < 12) {
        std::printf("%s log: %s\n", process->Name().c_str(), line.c_str());
      }
    }
  }
  std::printf("real time %.0f s; one request at a time and within budget in every family: %s\n", realSeconds,
              calm ? "yes" : "NO");
  return calm ? 0 : 1;
}
