#pragma once
// The countdown alerts: when the run of a stock the user follows (in the ST
// list or the watchlist) reaches one of the alert counts, one alert goes out
// through the monitors' channels (the log, a Feishu text, sound C), once per
// stock, kind and count. What has alerted is kept in the run directory, so a
// restart, or the same answer read again, alerts nothing new.
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "announce/Notifier.h"
#include "riskboard/DelistAlertMarks.h"
#include "riskboard/DelistCountdowns.h"
#include "shell/Services.h"

namespace kestrova {

// "*ST甲(600001) 面值退市倒计时：已连续10个交易日收盘低于1元，还剩10个交易日"
std::string DelistAlertText(const DelistCountdowns& countdowns, const DelistCountdown& stock, DelistKind kind);

class DelistAlerts {
 public:
  using Followed = std::function<bool(const std::string& code)>;

  DelistAlerts(Services& services, Notifier& notifier, std::filesystem::path marksFile)
      : services_(services), notifier_(notifier), marksFile_(std::move(marksFile)) {}

  // One look at an answer. A stock whose run has passed counts it has not
  // alerted for gives one alert (naming its days) for all of them, so a
  // first look at a long run does not send three. Marks of runs that have
  // broken are dropped. An empty answer (nothing counted) changes nothing.
  void Check(const DelistCountdowns& countdowns, const std::vector<int>& alertCounts, const Followed& followed);

 private:
  Services& services_;
  Notifier& notifier_;
  const std::filesystem::path marksFile_;
  std::mutex mutex_;  // one look at a time reads and writes the marks
};

}  // namespace kestrova
