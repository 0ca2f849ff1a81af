#pragma once
// The court monitor: at a set interval during working hours it searches the
// bankruptcy case site once per watch-list entry, one after the other, and
// alerts once per entry when the answer shows activity of the last hours or
// minutes. One round at a time: two rounds searching the same entries at once
// is what gets a client blocked by the site.
#include <atomic>
#include <string>

#include "announce/Notifier.h"
#include "court/CourtWatchList.h"
#include "shell/Form.h"
#include "shell/PeriodicTimer.h"
#include "shell/Services.h"

namespace kestrova {

class CourtMonitor {
 public:
  static constexpr int kLowestInterval = 90;

  CourtMonitor(Services& services, Form& mainForm, CourtWatchList& watchList, Notifier& notifier)
      : services_(services), form_(mainForm), watchList_(watchList), notifier_(notifier) {}

  // "开启监控" (and the full fetch when "自动开启" is checked): one round at
  // once, then one per interval while it is at least 90 seconds.
  void StartCourtMonitor();
  // "停止监控".
  void StopCourtMonitor();
  // The interval box lost the focus.
  void OnIntervalEditFinished();
  // "破产重整信息网".
  void OpenCourtSite();

  // One round over the entries; a round asked for while one runs does
  // nothing. Timed rounds only work from 08:30 to 18:50, never on Saturday.
  void CourtPollRound(bool timed);
  // Judges one answer for an entry (by its text); alerts on new activity.
  void CompareCourtResult(const std::string& text, const std::string& entry);

  bool TimerRunning() const { return timer_.Running(); }

 private:
  int Interval() const;

  Services& services_;
  Form& form_;
  CourtWatchList& watchList_;
  Notifier& notifier_;
  PeriodicTimer timer_;
  std::atomic<bool> roundRunning_{false};
};

}  // namespace kestrova
