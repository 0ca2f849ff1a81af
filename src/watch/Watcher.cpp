#include "watch/Watcher.h"

#include "announce/FeishuSign.h"
#include "common/AtomicFile.h"
#include "common/MarketTime.h"
#include "common/ServiceRequest.h"
#include "common/TextHelpers.h"
#include "lines/ProgramApiRequests.h"
#include "wiring/FollowedCodes.h"
#include "shell/ControlStates.h"
#include "shell/MainFormControls.h"
#include "shell/Platform.h"
#include "shell/Shell.h"
#include "shell/StartupFiles.h"
#include "shell/Workers.h"
#include "watchlist/WatchFormControls.h"

namespace kestrova {

namespace {

constexpr std::chrono::milliseconds kListWaitSlice{50};
constexpr std::chrono::seconds kListWaitLimit{120};
constexpr std::string_view kCourtFetchFailed = "取回数据失败";
constexpr char kOk[] = "ok";

const char* MonitorName(Watcher::Monitor monitor) {
  switch (monitor) {
    case Watcher::Monitor::Announcements:
      return "announcements";
    case Watcher::Monitor::Watchlist:
      return "watchlist";
    case Watcher::Monitor::Court:
      return "court";
  }
  return "";
}

std::string TimeText(MarketTime t) {
  return FormatDateTime(t, 1, 0, HourMode::TwentyFourHour);
}

std::string DayText(MarketTime t) {
  return FormatDateTime(t, 1, 1);
}

std::filesystem::path CourtFilePath(const std::filesystem::path& runDirectory) {
  return runDirectory / "Data" / "pccz.pr";
}

}  // namespace

Watcher::Watcher(Services& s)
    : services_(s),
      lines_(mainForm_, s.endpoints, s.clock),
      sorting_(s, mainForm_, stList_),
      fullFetch_(s, mainForm_, stList_, lines_, sorting_),
      refresh_(s, mainForm_, stList_, lines_, fullFetch_, sorting_),
      store_(s.shell, s.clock),
      webhooks_(s.web, s.endpoints),
      notifier_(s, mainForm_, lines_, webhooks_),
      feed_(s, mainForm_, lines_, store_, notifier_),
      changeAlerts_(s, lines_, notifier_),
      courtList_(s, mainForm_, stList_),
      court_(s, mainForm_, courtList_, notifier_),
      watchlist_(s, mainForm_, stList_, notifier_, lines_, mainLife_),
      delistAlerts_(s, notifier_, DelistAlertMarksPath(s.runDirectory)),
      delistSchedule_(s, delistCountdowns_, delistAlerts_, s.endpoints.delisting.alertCounts),
      seasonAlerts_(s, notifier_, AnnualSeasonAlertMarksPath(s.runDirectory)),
      seasonSchedule_(s, seasonAlerts_) {
  mainform::AddMainFormControls(mainForm_);
  // The watcher keeps its own schedule: the full fetch starts no court
  // timer, and only the refresh's announcement work is connected.
  refresh_.Connect().clearAnnouncements = [this] { store_.ClearAnnouncements(); };
  refresh_.Connect().feedPass = [this] { feed_.FeedPass(); };
  refresh_.Connect().cellChanged = [this](const ChangedCell& change) { changeAlerts_.OnCellChanged(change); };
  delistSchedule_.Connect().read = [this] {
    return SuccessBody(Send(services_.web, DelistCountdownRequest(lines_)));
  };
  delistSchedule_.Connect().followedCodes = [this] { return FollowedCodes(stList_, watchlist_.list); };
  seasonSchedule_.Connect().read = [this] { return SuccessBody(Send(services_.web, AnnualSeasonRequest(lines_))); };
  seasonSchedule_.Connect().followedCodes = [this] { return FollowedCodes(stList_, watchlist_.list); };
  webhooks_.SetSecretSource([dir = s.runDirectory] { return ReadFeishuSecret(FeishuSecretPath(dir)); });
  for (Monitor m : {Monitor::Announcements, Monitor::Watchlist, Monitor::Court}) {
    status_[m] = {MonitorName(m), "", "", ""};
  }
}

Watcher::~Watcher() {
  Stop();
}

bool Watcher::Load(std::string& error) {
  const std::filesystem::path& dir = services_.runDirectory;
  RemoveStaleTempFiles(dir);
  std::error_code listed;
  for (std::filesystem::directory_iterator folder(dir, listed), end; !listed && folder != end;
       folder.increment(listed)) {
    std::error_code kind;
    if (folder->is_directory(kind)) {
      RemoveStaleTempFiles(folder->path());
    }
  }
  RestoreControlStates(mainForm_, dir / kConfigFileName);
  RestoreControlStates(watchlist_.form, dir / kConfigFileName);
  std::string problem;
  ReadFeishuSecret(FeishuSecretPath(dir), &problem);
  if (!problem.empty()) {
    services_.shell.AppendLog(problem);
    if (hooks_.warn) {
      hooks_.warn(problem);
    }
  }
  const std::filesystem::path database = AnnouncementDatabasePath(dir);
  if (EnsureTemplateDatabase(database) == TemplateResult::Failed || !store_.Connect(database)) {
    error = "the announcement store " + database.string() + " cannot be opened";
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    marks_ = LoadAlertMarks(AlertMarksPath(dir), DayText(services_.clock.Now()));
    stamps_.clear();
  }
  ReloadChangedFiles();
  return true;
}

std::optional<std::filesystem::file_time_type> Watcher::StampOf(const std::filesystem::path& file) const {
  std::error_code e;
  auto stamp = std::filesystem::last_write_time(file, e);
  return e ? std::nullopt : std::optional(stamp);
}

bool Watcher::Changed(const std::filesystem::path& file) {
  std::optional<std::filesystem::file_time_type> stamp = StampOf(file);
  std::lock_guard lock(mutex_);
  auto found = stamps_.find(file);
  if (found != stamps_.end() && found->second == stamp) {
    return false;
  }
  stamps_[file] = stamp;
  return true;
}

void Watcher::ReloadChangedFiles() {
  const std::filesystem::path& dir = services_.runDirectory;
  const std::string today = DayText(services_.clock.Now());
  bool newDay = false;
  {
    std::lock_guard lock(mutex_);
    if (marks_.day != today) {
      // Yesterday's alerts are done with: what moves today alerts again.
      marks_ = AlertMarks{today, {}, {}};
      newDay = true;
    }
  }
  if (Changed(dir / kConfigFileName)) {
    RestoreControlStates(mainForm_, dir / kConfigFileName);
    RestoreControlStates(watchlist_.form, dir / kConfigFileName);
  }
  // Rows and entries come back unmarked from their files: the marks of
  // today are put back on them by stock and by entry text.
  bool watchChanged = Changed(WatchFile::PathIn(dir));
  bool courtChanged = Changed(CourtFilePath(dir));
  if (watchChanged || courtChanged || newDay) {
    CollectMarks();
  }
  if (watchChanged || newDay) {
    watchlist_.records.LoadWatchFile();
  }
  if (courtChanged || newDay) {
    courtList_.LoadCourtFile();
  }
  ApplyMarks();
}

void Watcher::CollectMarks() {
  std::vector<WatchRow> rows = watchlist_.list.Snapshot();
  std::vector<ComboItem> items = mainForm_.Get(mainform::kCourtList).items;
  std::lock_guard lock(mutex_);
  if (marks_.day != DayText(services_.clock.Now())) {
    return;  // a new day: nothing carries over
  }
  for (const WatchRow& row : rows) {
    if (row.alerted) {
      marks_.watchCodes.insert(row.Code());
    }
  }
  for (const ComboItem& item : items) {
    if (item.value != 0) {
      marks_.courtEntries.insert(item.text);
    }
  }
}

void Watcher::ApplyMarks() {
  AlertMarks marks;
  {
    std::lock_guard lock(mutex_);
    marks = marks_;
  }
  for (const std::string& code : marks.watchCodes) {
    watchlist_.list.EditRowByCode(code, [](WatchList::RowEditor& row) { row.SetAlerted(); });
  }
  mainForm_.EditItems(mainform::kCourtList, [&](std::vector<ComboItem>& items, int&) {
    bool changed = false;
    for (ComboItem& item : items) {
      if (item.value == 0 && marks.courtEntries.contains(item.text)) {
        item.value = 1;
        changed = true;
      }
    }
    return changed;
  });
}

bool Watcher::FetchList() {
  if (fullFetch_.Start()) {
    auto deadline = std::chrono::steady_clock::now() + kListWaitLimit;
    while (!mainForm_.Enabled(mainform::kFetchAllButton) && std::chrono::steady_clock::now() < deadline &&
           !services_.workers.Stopping()) {
      services_.platform.PumpingDelay(kListWaitSlice);
    }
  }
  return stList_.RowCount() > 0;
}

std::string Watcher::WatchSummary() const {
  return "announcements of " + std::to_string(stList_.RowCount()) + " ST stocks, " +
         std::to_string(watchlist_.list.RowCount()) + " watchlist rows, " +
         std::to_string(mainForm_.Get(mainform::kCourtList).items.size()) + " companies in court";
}

bool Watcher::CourtSwitchedOn() const {
  // The desktop starts the court monitor with the list when "自动开启" is
  // checked: the switch a user leaves set for the monitor to run unattended.
  return mainForm_.Checked(mainform::kCourtAutoStartCheck);
}

void Watcher::SeedWhenFresh() {
  // A store that knows nothing (a new run directory) would alert every
  // announcement the server lists: as the desktop does at its start, they are
  // taken in silently. A store with history is the watcher's memory: what
  // arrived while nobody watched is still alerted.
  long long count = store_.CountAnnouncements();
  std::optional<AnnouncementStore::FlagsByCode> settled = store_.SettledFlagsToday();
  if (count == 0 && settled && settled->empty()) {
    feed_.SeedFeed();
  }
}

std::string Watcher::AnnouncementRound(bool once) {
  if (!store_.IsConnected()) {
    return "announcement store unavailable";
  }
  std::string outcome = kOk;
  if (once) {
    if (stList_.RowCount() == 0 && !FetchList()) {
      outcome = "the server gave no ST list: change alerts skipped";
    }
    feed_.FeedPass();
    if (stList_.RowCount() > 0) {
      refresh_.StInfoRefresh();
    }
  } else {
    refresh_.DataUpdate();
  }
  if (int undelivered = feed_.UndeliveredAlerts(); undelivered > 0 && outcome == kOk) {
    // Logged, and kept to be posted by the next round.
    outcome = std::to_string(undelivered) + " alert(s) not delivered to Feishu yet";
  }
  return outcome;
}

std::string Watcher::WatchlistRound() {
  if (watchlist_.list.RowCount() == 0) {
    return kOk;
  }
  watchlist_.polling.ScheduledRound();
  CollectMarks();
  return kOk;
}

std::string Watcher::CourtRound(bool timed) {
  if (!CourtSwitchedOn()) {
    return "off (选择框_重整_自动开启 unchecked)";
  }
  std::atomic<int> failures{0};
  int id = services_.shell.Subscribe([&failures](const Shell::Event& e) {
    if (e.what == Shell::What::WorkStatus && e.text.find(kCourtFetchFailed) != std::string::npos) {
      failures.fetch_add(1);
    }
  });
  court_.CourtPollRound(timed);
  services_.shell.Unsubscribe(id);
  CollectMarks();
  return failures.load() == 0 ? std::string(kOk)
                              : "the court site refused " + std::to_string(failures.load()) + " search(es)";
}

std::vector<std::string> Watcher::RunOnce() {
  std::vector<std::string> failures;
  auto record = [&](Monitor m, const std::string& outcome) {
    RecordRound(m, outcome, std::nullopt);
    if (outcome != kOk && !outcome.starts_with("off")) {
      failures.push_back(std::string(MonitorName(m)) + ": " + outcome);
    }
  };
  SeedWhenFresh();
  record(Monitor::Announcements, AnnouncementRound(true));
  ReloadChangedFiles();
  // After the round, which has fetched the ST list the alerts follow.
  seasonSchedule_.LookNow();
  record(Monitor::Watchlist, WatchlistRound());
  ReloadChangedFiles();
  record(Monitor::Court, CourtRound(false));
  return failures;
}

std::chrono::seconds Watcher::CourtInterval() const {
  double typed = LeadingNumber(mainForm_.Text(mainform::kCourtIntervalEdit));
  return std::chrono::seconds(typed < CourtMonitor::kLowestInterval || typed > 86400
                                  ? CourtMonitor::kLowestInterval
                                  : static_cast<int>(typed));
}

std::chrono::seconds Watcher::WatchInterval() {
  return std::chrono::duration_cast<std::chrono::seconds>(watchlist_.polling.IntervalUsed());
}

void Watcher::Run() {
  SeedWhenFresh();
  MarketTime now = services_.clock.Now();
  MarketTime nextAnnouncements = now;
  MarketTime nextCourt = now;
  MarketTime nextWatch = now;
  std::unique_lock stopLock(stopMutex_);
  while (!stop_) {
    stopLock.unlock();
    now = services_.clock.Now();
    ReloadChangedFiles();
    if (now >= nextAnnouncements) {
      nextAnnouncements = now + kAnnouncementTick;
      if (hooks_.tick) {
        hooks_.tick();
      }
      RecordRound(Monitor::Announcements, AnnouncementRound(false), nextAnnouncements);
      delistSchedule_.Tick();
      seasonSchedule_.Tick();
    }
    if (now >= nextCourt && !courtRunning_.exchange(true)) {
      nextCourt = now + CourtInterval();
      const MarketTime next = nextCourt;
      if (!services_.workers.Start("court round", [this, next] {
            RecordRound(Monitor::Court, CourtRound(true), next);
            courtRunning_.store(false);
          })) {
        courtRunning_.store(false);
      }
    }
    if (now >= nextWatch && !watchRunning_.exchange(true)) {
      nextWatch = now + WatchInterval();
      const MarketTime next = nextWatch;
      // Prices move in trading hours only (never on a Saturday).
      if (!InTimeWindow(now, "09:15", "15:01")) {
        RecordRound(Monitor::Watchlist, "outside trading hours", next);
        watchRunning_.store(false);
      } else if (!services_.workers.Start("watchlist round", [this, next] {
                   RecordRound(Monitor::Watchlist, WatchlistRound(), next);
                   watchRunning_.store(false);
                 })) {
        watchRunning_.store(false);
      }
    }
    stopLock.lock();
    stopWake_.wait_for(stopLock, std::chrono::seconds(1), [this] { return stop_; });
  }
}

void Watcher::Stop() {
  {
    std::lock_guard lock(stopMutex_);
    stop_ = true;
  }
  stopWake_.notify_all();
}

bool Watcher::Shutdown(std::chrono::milliseconds wait) {
  Stop();
  services_.platform.SetClosing();
  watchlist_.polling.StopMonitoring();
  bool stopped = services_.workers.Stop(wait);
  CollectMarks();
  {
    std::lock_guard lock(mutex_);
    SaveAlertMarks(AlertMarksPath(services_.runDirectory), marks_);
  }
  WriteStatus();
  return stopped;
}

void Watcher::RecordRound(Monitor monitor, const std::string& outcome, std::optional<MarketTime> next) {
  {
    std::lock_guard lock(mutex_);
    MonitorRoundStatus& s = status_[monitor];
    s.lastRound = TimeText(services_.clock.Now());
    s.outcome = outcome;
    s.nextRound = next ? TimeText(*next) : std::string();
    SaveAlertMarks(AlertMarksPath(services_.runDirectory), marks_);
  }
  WriteStatus();
}

std::vector<MonitorRoundStatus> Watcher::Status() const {
  std::lock_guard lock(mutex_);
  std::vector<MonitorRoundStatus> all;
  for (const auto& [monitor, s] : status_) {
    all.push_back(s);
  }
  return all;
}

void Watcher::WriteStatus() {
  std::lock_guard lock(statusFileMutex_);
  if (!WriteWatchStatus(WatchStatusPath(services_.runDirectory), Status())) {
    services_.shell.SetWorkStatus("data/watch-status.json 无法写入");
  }
}

}  // namespace kestrova
