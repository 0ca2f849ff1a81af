#pragma once
// Price polling of the watchlist: while monitoring is on, a round on a worker
// at every interval fetches the quotes of every row in one request (the
// program's public quote host; East Money's quote host, batched, only when
// no such host is reachable at all), writes price,
// change and turnover into the row of that stock, and alerts once per row
// when the price falls to an alert price. Monitoring ends after the first
// round outside trading hours.
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "announce/Notifier.h"
#include "lines/ServerLines.h"
#include "shell/Form.h"
#include "shell/PeriodicTimer.h"
#include "shell/Services.h"
#include "watchlist/QuoteAnswers.h"
#include "watchlist/WatchList.h"
#include "watchlist/WatchRecords.h"

namespace kestrova {

class WatchPolling {
 public:
  // The interval is whole minutes at least this, at most a day.
  static constexpr double kLeastIntervalMinutes = 1;
  static constexpr double kMostIntervalMinutes = 1440;

  WatchPolling(Services& services, Form& watchForm, WatchList& list, WatchRecords& records, Notifier& notifier,
               const ServerLines& lines)
      : services_(services), form_(watchForm), list_(list), records_(records), notifier_(notifier), lines_(lines) {}
  ~WatchPolling() { timer_.Stop(); }

  // The monitor check box was clicked (its new state is in the form).
  void OnMonitorClicked();
  // Whether this program may monitor now (false while another program runs
  // the monitors of the run directory). Set once, before any start.
  void SetMonitorGate(std::function<bool()> allowed) { gate_ = std::move(allowed); }
  // Checks the box, sets the timer and starts a round at once; a start the
  // gate refuses leaves the box unchecked.
  void StartMonitoring();
  // Unchecks the box and stops the timer; a running round ends before its
  // next row.
  void StopMonitoring();
  bool Monitoring() const { return monitoring_.load(); }

  // A tick of the polling timer: a round on a worker, unless one still runs.
  // False when none was started.
  bool Tick();
  bool RoundRunning() const { return roundRunning_.load(); }

  // One round over the rows there are when it starts. Blocks; runs on a
  // worker.
  void PollRound();
  // One round for a caller that keeps its own schedule and does not own the
  // watch file (the watcher without a screen): the rows are polled and
  // alerted as in monitoring, and the file is left to the window that edits
  // it. Blocks.
  void ScheduledRound();
  // The alert rule for every row of `code` at price `price`.
  void CheckAlerts(const std::string& code, double price);

  // The interval box as the timer uses it: a value that is empty, not a
  // number or below one minute becomes one minute, and the box shows it.
  std::chrono::milliseconds IntervalUsed();

  // A row was clicked: the distance to its first alert price now, and its
  // moving averages from a worker.
  void ShowRowTexts(WatchList::RowId row);
  // The K-line request and its averages. Blocks; runs on a worker.
  MovingAverageSet MovingAverages(const std::string& code);

 private:
  // The log line, the sound and the Feishu message of one alert.
  void Alert(const std::string& code, const std::string& text);
  // The round's quotes by code: from the program's public quote host in one
  // request; from East Money in one batched request (per hundred codes) only
  // when no such host could be reached at all and the quote family is not
  // refused.
  std::map<std::string, WatchQuote> FetchQuotes(const std::vector<std::string>& codes);
  std::map<std::string, WatchQuote> FallbackQuotes(const std::vector<std::string>& codes);
  // Saves, stamps the caption, and ends monitoring outside trading hours.
  void EndRound(bool hadRows);

  Services& services_;
  Form& form_;
  WatchList& list_;
  WatchRecords& records_;
  Notifier& notifier_;
  const ServerLines& lines_;
  std::function<bool()> gate_;
  PeriodicTimer timer_;
  std::atomic<bool> monitoring_{false};
  std::atomic<bool> roundRunning_{false};
  std::atomic<bool> savesFile_{true};
};

}  // namespace kestrova
