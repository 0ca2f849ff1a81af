#pragma once
// When the desktop reads the delisting countdowns of its data service: at
// start (the detail panel shows the last counted day at once), and again
// once a trading day's close is in (from 15:05 Beijing time on a weekday),
// asking again every ten minutes while the service still answers an older
// day. Each look then checks the countdown alerts on the latest answer, so
// a stock the ST list or the watchlist gains later alerts too. Everything
// that waits (the request, Feishu) runs on a worker, never on the caller.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/MarketTime.h"
#include "riskboard/DelistAlerts.h"
#include "riskboard/LatestDelistCountdowns.h"
#include "shell/PeriodicTimer.h"
#include "shell/Services.h"

namespace kestrova {

// The trading day whose close a countdown answer should hold at `now`
// ("yyyy-MM-dd"): today from 15:05 on a weekday, else the weekday before.
std::string ExpectedCountdownDay(MarketTime now);

class DelistCountdownSchedule {
 public:
  static constexpr std::chrono::minutes kRetry{10};
  static constexpr std::chrono::seconds kTick{60};

  struct Hooks {
    // The service's answer ("" when it failed); blocks.
    std::function<std::string()> read;
    // The codes of the ST list and the watchlist, taken once per look.
    std::function<std::set<std::string>()> followedCodes;
    // False while another program (kestrova-watch) runs the monitors of
    // this run directory: it alerts, this window does not.
    std::function<bool()> alertsOn;
  };

  DelistCountdownSchedule(Services& services, LatestDelistCountdowns& latest, DelistAlerts& alerts,
                          std::vector<int> alertCounts)
      : services_(services), latest_(latest), alerts_(alerts), alertCounts_(std::move(alertCounts)) {}
  ~DelistCountdownSchedule();
  DelistCountdownSchedule(const DelistCountdownSchedule&) = delete;
  DelistCountdownSchedule& operator=(const DelistCountdownSchedule&) = delete;

  Hooks& Connect() { return hooks_; }

  // A look now, then one a minute until Stop.
  void Start();
  void Stop();

  // One look: starts the worker (unless one still runs) that reads the
  // answer when it is due and checks the alerts.
  void Tick();

  // The countdowns for a page about to show them, on the caller's worker
  // (it blocks): when what the desktop holds is older than the last close,
  // the service is asked at once, whatever the ten-minute pause (a loopback
  // request costs East Money nothing), and a newer answer replaces it.
  DelistCountdowns Current();

 private:
  bool FetchDue(MarketTime now);
  void Look(bool fetch);

  Services& services_;
  LatestDelistCountdowns& latest_;
  DelistAlerts& alerts_;
  const std::vector<int> alertCounts_;
  Hooks hooks_;
  PeriodicTimer timer_;

  std::mutex mutex_;
  std::condition_variable idle_;
  bool running_ = false;                 // a look's worker is under way
  std::optional<MarketTime> lastRead_;   // when the last read was started
};

}  // namespace kestrova
