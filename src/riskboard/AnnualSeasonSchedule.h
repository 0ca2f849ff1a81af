#pragma once
// When the desktop or kestrova-watch reads the annual season of its data
// service for the alerts: at start, every half hour, and again at 18:00
// Beijing time (the evening-before reminders go out on the day's latest
// dates). Every look checks the alerts on the latest answer, so a stock the
// ST list or the watchlist gains later alerts too. Everything that waits
// (the request, Feishu) runs on a worker, never on the caller.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "common/MarketTime.h"
#include "riskboard/AnnualSeason.h"
#include "riskboard/AnnualSeasonAlerts.h"
#include "shell/PeriodicTimer.h"
#include "shell/Services.h"

namespace kestrova {

class AnnualSeasonSchedule {
 public:
  static constexpr std::chrono::minutes kReadEvery{30};
  static constexpr std::chrono::hours kEveningRead{18};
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

  AnnualSeasonSchedule(Services& services, AnnualSeasonAlerts& alerts) : services_(services), alerts_(alerts) {}
  ~AnnualSeasonSchedule();
  AnnualSeasonSchedule(const AnnualSeasonSchedule&) = delete;
  AnnualSeasonSchedule& operator=(const AnnualSeasonSchedule&) = delete;

  Hooks& Connect() { return hooks_; }

  // A look now, then one a minute until Stop.
  void Start();
  void Stop();

  // One look: starts the worker (unless one still runs) that reads the
  // answer when it is due and checks the alerts.
  void Tick();
  // The same look on the caller's thread (kestrova-watch --once); blocks.
  void LookNow();

  // The answer read last (empty until one came; a failed read keeps it).
  std::shared_ptr<const AnnualSeasonAnswer> Latest() const;

 private:
  bool ReadDue(MarketTime now);
  void Look(bool read);

  Services& services_;
  AnnualSeasonAlerts& alerts_;
  Hooks hooks_;
  PeriodicTimer timer_;

  mutable std::mutex mutex_;
  std::condition_variable idle_;
  bool running_ = false;                // a look's worker is under way
  std::optional<MarketTime> lastRead_;  // when the last read was started
  std::shared_ptr<const AnnualSeasonAnswer> latest_ = std::make_shared<const AnnualSeasonAnswer>();
};

}  // namespace kestrova
