#pragma once
// Desktop notifications of alerts, and the pause of the alerts the user
// hears and sees. Feishu and the log are records, not interruptions: the
// pause never holds them back.
#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "common/Clock.h"

namespace kestrova {

// What one alert says on the desktop; `code` names the stock to select when
// the user clicks it (empty: the alert is about no one stock).
struct AlertNote {
  std::string code;
  std::string text;
};

// Shows a note on the desktop (the tray's balloon or the desktop's
// notification service); the top hands one in where the desktop has a tray.
class DesktopNotices {
 public:
  virtual ~DesktopNotices() = default;
  // Any thread; never waits for the desktop.
  virtual void Show(const AlertNote& note) = 0;
};

// "暂停提醒 30 分钟": sounds and desktop notes are held back until the time is
// up or the user resumes. Any thread.
class AlertPause {
 public:
  static constexpr std::chrono::minutes kDefaultPause{30};

  explicit AlertPause(const Clock& clock) : clock_(clock) {}

  void PauseFor(std::chrono::minutes length);
  void Resume();
  bool Paused() const;
  // The end of the pause as "hh:mm" in the market's time, none when not paused.
  std::optional<std::string> PausedUntilText() const;

 private:
  const Clock& clock_;
  mutable std::mutex mutex_;
  std::optional<MarketTime> until_;
};

}  // namespace kestrova
