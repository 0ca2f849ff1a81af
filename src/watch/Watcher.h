#pragma once
// The monitors without a screen: the announcement feed and the ST list's
// change alerts, the watchlist's price polling, the court polling, the
// delisting countdown alerts and the annual season's alerts, each
// on its own schedule, alerting by Feishu and the daily log. Built from the
// same cores as the desktop, over the files of one run directory; it rereads
// the watch file, the court list and config.ini when the desktop changes
// them, and keeps what has alerted today across runs.
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "announce/AnnouncementStore.h"
#include "announce/ColumnChangeAlerts.h"
#include "announce/Notifier.h"
#include "announce/ServerFeed.h"
#include "announce/WebhookSender.h"
#include "court/CourtMonitor.h"
#include "court/CourtWatchList.h"
#include "lines/ServerLines.h"
#include "riskboard/AnnualSeasonAlerts.h"
#include "riskboard/AnnualSeasonSchedule.h"
#include "riskboard/DelistAlerts.h"
#include "riskboard/DelistCountdownSchedule.h"
#include "riskboard/LatestDelistCountdowns.h"
#include "shell/ClosingFlag.h"
#include "shell/Form.h"
#include "shell/Services.h"
#include "shell/WatchStatusFile.h"
#include "stlist/FullListFetch.h"
#include "stlist/ListSorting.h"
#include "stlist/RefreshSchedule.h"
#include "stlist/StList.h"
#include "watch/AlertMarks.h"
#include "watchlist/Watchlist.h"

namespace kestrova {

class Watcher {
 public:
  enum class Monitor { Announcements, Watchlist, Court };
  static constexpr std::chrono::seconds kAnnouncementTick{30};

  struct Hooks {
    // Every announcement tick of Run (the embedded data service looks at
    // its progress there).
    std::function<void()> tick;
    // A start-up problem the owner must fix (it is in the log as well).
    std::function<void(const std::string&)> warn;
  };

  explicit Watcher(Services& services);
  ~Watcher();

  Hooks& Connect() { return hooks_; }

  // The files of the run directory: config.ini, the bot's secret, the
  // announcement store, the watch file and the court list; first the
  // temporary files a crashed writer left are removed. False (and `error`)
  // when the store cannot be opened.
  bool Load(std::string& error);

  // The full list behind the change alerts, fetched once now: false when
  // the server gave no list.
  bool FetchList();

  // "announcements of N ST stocks, M watchlist rows, K companies in court"
  std::string WatchSummary() const;

  // One round of each monitor, one after the other. The outcomes are in
  // the status file; the texts of those that could not run are returned.
  std::vector<std::string> RunOnce();

  // Rounds on their schedules until Stop().
  void Run();
  // Ends Run and every wait of the workers; safe from any thread.
  void Stop();
  // After Run or RunOnce: stops the workers, saves the marks and the status.
  // False when a worker was still stuck after `wait`.
  bool Shutdown(std::chrono::milliseconds wait);

  // Rereads what the desktop may have changed since the last look.
  void ReloadChangedFiles();

  // For the embedded data service: starts a full fetch (false when one runs)
  // and the text an empty list means while the service prepares.
  FullListFetch& ListFetch() { return fullFetch_; }

  std::vector<MonitorRoundStatus> Status() const;

 private:
  std::string AnnouncementRound(bool once);
  std::string WatchlistRound();
  std::string CourtRound(bool timed);
  bool CourtSwitchedOn() const;
  void SeedWhenFresh();
  void RecordRound(Monitor monitor, const std::string& outcome, std::optional<MarketTime> next);
  void WriteStatus();
  void ApplyMarks();
  void CollectMarks();
  std::optional<std::filesystem::file_time_type> StampOf(const std::filesystem::path& file) const;
  bool Changed(const std::filesystem::path& file);
  std::chrono::seconds CourtInterval() const;
  std::chrono::seconds WatchInterval();

  Services& services_;
  Hooks hooks_;
  Form mainForm_;
  StList stList_;
  ServerLines lines_;
  ListSorting sorting_;
  FullListFetch fullFetch_;
  RefreshSchedule refresh_;
  AnnouncementStore store_;
  WebhookSender webhooks_;
  Notifier notifier_;
  ServerFeed feed_;
  ColumnChangeAlerts changeAlerts_;
  CourtWatchList courtList_;
  CourtMonitor court_;
  ClosingFlag mainLife_;  // the window's closing flag, which never sets here
  Watchlist watchlist_;
  // The delisting countdown alerts, looked at on every announcement tick.
  LatestDelistCountdowns delistCountdowns_;
  DelistAlerts delistAlerts_;
  DelistCountdownSchedule delistSchedule_;
  // The annual season's alerts, looked at on every announcement tick.
  AnnualSeasonAlerts seasonAlerts_;
  AnnualSeasonSchedule seasonSchedule_;

  mutable std::mutex mutex_;  // guards status_, marks_ and stamps_
  std::mutex statusFileMutex_;  // rounds end on several workers
  std::map<Monitor, MonitorRoundStatus> status_;
  AlertMarks marks_;
  std::map<std::filesystem::path, std::optional<std::filesystem::file_time_type>> stamps_;

  std::mutex stopMutex_;
  std::condition_variable stopWake_;
  bool stop_ = false;
  std::atomic<bool> courtRunning_{false};
  std::atomic<bool> watchRunning_{false};
};

}  // namespace kestrova
