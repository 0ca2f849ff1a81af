#include "program/Program.h"

#include "announce/FeishuSign.h"
#include "wiring/FollowedCodes.h"
#include "shell/MainFormControls.h"
#include "shell/StartupFiles.h"
#include "shell/Platform.h"
#include "shell/Shell.h"
#include "shell/Workers.h"
#include "common/HostPacer.h"
#include "common/WebFetch.h"
#include "lines/ProgramApiRequests.h"
#include "common/TextHelpers.h"

namespace kestrova {

namespace {
constexpr char kDefaultAiSite[] = "https://kimi.moonshot.cn/";
constexpr char kFeishuHome[] = "https://www.feishu.cn/";
}  // namespace

Program::Program(Services& s, Pinger& pinger, std::filesystem::path executable)
    : services(s),
      monitors(s),
      lines(mainForm, s.endpoints, s.clock),
      speedTest(s, mainForm, lines, pinger),
      sorting(s, mainForm, stList),
      fullFetch(s, mainForm, stList, lines, sorting),
      refresh(s, mainForm, stList, lines, fullFetch, sorting),
      filters(s, mainForm, stList, fullFetch),
      store(s.shell, s.clock),
      webhooks(s.web, s.endpoints),
      notifier(s, mainForm, lines, webhooks),
      feed(s, mainForm, lines, store, notifier),
      changeAlerts(s, lines, notifier),
      courtList(s, mainForm, stList),
      court(s, mainForm, courtList, notifier),
      updater(s, executable.parent_path()),
      life(s, mainForm, executable),
      watchlist(s, mainForm, stList, notifier, lines, life),
      listActions(s, stList),
      riskBoard(s),
      annualSeason(s.workers),
      scans(s, mainForm, stList),
      stockLists(s),
      popularity(s, stList),
      dataCenterFills(s, mainForm, stList, refresh),
      detailPanel(s, mainForm, stList),
      newsWindow(s, mainForm, stList, store, lines, notifier),
      ai(s, mainForm, stList, lines, life, executable.parent_path()),
      dailyChart(s, mainForm, life),
      delistAlerts(s, notifier, DelistAlertMarksPath(s.runDirectory)),
      delistSchedule(s, delistCountdowns, delistAlerts, s.endpoints.delisting.alertCounts),
      seasonAlerts(s, notifier, AnnualSeasonAlertMarksPath(s.runDirectory)),
      seasonSchedule(s, seasonAlerts),
      pinger_(pinger) {
  mainform::AddMainFormControls(mainForm);

  fullFetch.Connect().startSpeedTest = [this] { services.workers.Start("speed test", [this] { speedTest.Run(); }); };
  fullFetch.Connect().chooseLine = [this] { speedTest.ChooseLine(); };
  fullFetch.Connect().upDownCounts = [this] { refresh.UpDownCounts(); };
  refresh.Connect().popularityRound = [this](std::vector<std::string> codes) {
    popularity.StartDueRound(std::move(codes));
  };
  ConnectMonitors();
  webhooks.SetSecretSource([dir = s.runDirectory] { return ReadFeishuSecret(FeishuSecretPath(dir)); });

  life.Startup().loadCourtList = [this] { courtList.LoadCourtFile(); };
  life.Startup().startVersionCheck = [this] { updater.CheckForUpdate(); };
  life.Startup().startFullFetch = [this] {
    fullFetch.Start();
    delistSchedule.Start();
    seasonSchedule.Start();
  };
  life.Shutdown().releaseStoreThread = [this] { store.ReleaseStoreThread(); };
  life.Startup().createNewsWindow = [this] { return newsWindow.Create(); };
  life.Shutdown().destroyNewsWindow = [this] { newsWindow.OnDestroy(); };
  life.Shutdown().destroyWatchlistWindow = [this] { watchlist.life.OnDestroy(); };
  life.Startup().loadDailyChart = [this] { return dailyChart.Connect().loadWindow && dailyChart.Connect().loadWindow(); };
  life.Shutdown().destroyAiWindow = [this] {
    if (ai.Connect().destroyWindow) {
      ai.Connect().destroyWindow();
    }
  };
  life.Shutdown().destroyDailyChartWindow = [this] {
    if (dailyChart.Connect().destroyWindow) {
      dailyChart.Connect().destroyWindow();
    }
  };

  // The risk board shows its stocks in the ST list without raising the main
  // window; the list menu's watchlist item is the window's.
  riskBoard.Connect().locateInMainList = [this](const std::string& name) { filters.LocateInMainList(name); };
  // The trading page's countdowns: line one's data service counts them;
  // the page asks it again when the desktop's are older than the last close.
  riskBoard.Connect().delistCountdowns = [this] { return delistSchedule.Current(); };
  // The annual-report season's verdicts: line one's data service judges them.
  annualSeason.Connect().read = [this] { return SuccessBody(Send(services.web, AnnualSeasonRequest(lines))); };
  annualSeason.Connect().locateInMainList = [this](const std::string& name) { filters.LocateInMainList(name); };
  filters.Connect().panelRefresh = [this](const std::string& code) { detailPanel.PanelRefresh(code); };
  newsWindow.Connect().locateInMainList = [this](const std::string& name) { filters.LocateInMainList(name); };
  newsWindow.Connect().openAiSite = [this] { OpenAiSite(); };
  newsWindow.Connect().openFeishuRecord = [this] { OpenFeishuRecord(); };
  listActions.Connect().addToCourtWatch = [this](const std::string& code) { courtList.AddFromList(code); };
  // The row's announcement lists go to window 4, which connects to the
  // lists' hooks.
  listActions.Connect().allAnnouncements = [this](const std::string& code) {
    stockLists.ListAll(code, StockName(code));
  };
  listActions.Connect().importantAnnouncements = [this](const std::string& code) {
    stockLists.ListImportant(code, StockName(code));
  };
  listActions.Connect().restructuringAnnouncements = [this](const std::string& code) {
    stockLists.ListRestructuring(code, StockName(code));
  };
  ConnectStockListsToNewsWindow();
  ConnectDelistCountdowns();
  ConnectAnnualSeasonAlerts();

  // A clicked row shows its stock in windows 2 and 3; a row of the
  // watchlist shows its daily chart.
  detailPanel.Connect().showDailyChart = [this](const std::string& code) { dailyChart.ShowDailyChart(code); };
  detailPanel.Connect().showAiInterpretation = [this](const std::string& code) { ai.ShowAiInterpretation(code); };
  listActions.Connect().deepAnalysisPrompt = [this](const std::string& code) { ai.CopyDeepAnalysisPrompt(code); };
  watchlist.records.Connect().showDailyChart = [this](const std::string& code) { dailyChart.ShowDailyChart(code); };
}

void Program::ConnectMonitors() {
  // Every monitor's start passes the lock's decision: while kestrova-watch
  // runs them for this run directory, this window alerts nothing (and leaves
  // the shared announcement store to the watcher).
  auto on = [this] { return monitors.MonitorsOn(); };
  life.Startup().openStore = [this] {
    // Decided before anything below may start a monitor.
    monitors.Claim();
    store.Connect(AnnouncementDatabasePath(services.runDirectory));
    LoadFeishuSecret();
  };
  life.Startup().seedFeed = [this, on] {
    if (on()) {
      feed.SeedFeed();
    }
  };
  life.Startup().refreshTick = [this] {
    monitors.Look();
    refresh.DataUpdate();
  };
  refresh.Connect().clearAnnouncements = [this, on] {
    if (on()) {
      store.ClearAnnouncements();
    }
  };
  refresh.Connect().feedPass = [this, on] {
    if (on()) {
      feed.FeedPass();
    }
  };
  // The cell is written either way (the list shows it); only the alert is
  // the watcher's.
  refresh.Connect().cellChanged = [this, on](const ChangedCell& change) {
    if (on()) {
      changeAlerts.OnCellChanged(change);
    }
  };
  fullFetch.Connect().startCourtMonitor = [this, on] {
    if (on()) {
      court.StartCourtMonitor();
    }
  };
  watchlist.polling.SetMonitorGate([this] {
    if (monitors.MonitorsOn()) {
      return true;
    }
    monitors.SayWhyOff();
    return false;
  });
  // The watcher has ended: what this window's start would have started, as
  // that start would have (a message box of the court monitor blocks only
  // its worker). The feed pass follows on the same tick.
  monitors.Connect().takeOver = [this] {
    services.workers.Start("monitor takeover", [this] {
      if (mainForm.Checked(mainform::kCourtAutoStartCheck) && mainForm.Enabled(mainform::kCourtStartButton)) {
        court.StartCourtMonitor();
      }
      if (watchlist.life.Open() && watchlist.list.RowCount() > 0 && !watchlist.polling.Monitoring()) {
        watchlist.polling.StartMonitoring();
      }
    });
  };
}

void Program::StartCourtMonitor() {
  if (!monitors.MonitorsOn()) {
    monitors.SayWhyOff();
    return;
  }
  court.StartCourtMonitor();
}

void Program::LoadFeishuSecret() {
  std::string problem;
  mainForm.SetText(mainform::kFeishuSecretEdit, ReadFeishuSecret(FeishuSecretPath(services.runDirectory), &problem));
  if (!problem.empty()) {
    services.shell.AppendLog(problem);
  }
}

void Program::SaveFeishuSecret() {
  const std::filesystem::path file = FeishuSecretPath(services.runDirectory);
  const std::string typed = TrimCopy(mainForm.Text(mainform::kFeishuSecretEdit));
  // Leaving the box unchanged writes nothing: a file others may read (whose
  // secret is not used) stays for the user to mend.
  if (typed == ReadFeishuSecret(file)) {
    return;
  }
  services.shell.AppendLog(WriteFeishuSecret(file, typed)
                               ? (typed.empty() ? "飞书签名密钥已清除，消息不再签名" : "飞书签名密钥已保存")
                               : "飞书签名密钥无法保存到 " + file.string());
}

void Program::ConnectDelistCountdowns() {
  delistSchedule.Connect().read = [this] { return SuccessBody(Send(services.web, DelistCountdownRequest(lines))); };
  delistSchedule.Connect().followedCodes = [this] { return FollowedByUser(); };
  // While kestrova-watch runs the monitors of this run directory, it alerts.
  delistSchedule.Connect().alertsOn = [this] { return monitors.MonitorsOn(); };
  detailPanel.Connect().countdownLines = [this](const std::string& code) { return delistCountdowns.Lines(code); };
}

std::set<std::string> Program::FollowedByUser() {
  // The watchlist's rows are in its file while its window is closed, and
  // may be newer in the window while it is open.
  std::set<std::string> codes = FollowedCodes(stList, watchlist.list);
  for (const WatchRow& row : watchlist.file.LoadWatchFile()) {
    codes.insert(row.Code());
  }
  return codes;
}

void Program::ConnectAnnualSeasonAlerts() {
  seasonSchedule.Connect().read = [this] { return SuccessBody(Send(services.web, AnnualSeasonRequest(lines))); };
  seasonSchedule.Connect().followedCodes = [this] { return FollowedByUser(); };
  // While kestrova-watch runs the monitors of this run directory, it alerts.
  seasonSchedule.Connect().alertsOn = [this] { return monitors.MonitorsOn(); };
}

void Program::ConnectStockListsToNewsWindow() {
  // Both hooks run in order under the lists' own lock; the window's list
  // hands out a generation per content, so a list that arrives after the
  // user has turned to another mode fills nothing.
  stockLists.Connect().beginList = [this](const StockAnnouncementLists::Request& request, const std::string&) {
    shownStockList_ = {request.ticket, newsWindow.BeginStockList(request.raiseWindow)};
  };
  stockLists.Connect().showList = [this](StockAnnouncementLists::Ticket ticket, std::vector<NewsRow> rows,
                                         const std::string&) {
    if (shownStockList_.ticket == ticket) {
      newsWindow.ShowStockList(shownStockList_.generation, std::move(rows));
    }
  };
  newsWindow.Connect().listAllOfStock = [this](const std::string& code, const std::string& name) {
    stockLists.ListAllFromWindow(code, name);
  };
  // Leaving the list, or closing window 4, stops its page requests.
  newsWindow.Connect().stockListAbandoned = [this] { stockLists.Cancel(); };
}

bool Program::Shutdown(WebFetch& web, std::chrono::milliseconds wait) {
  services.platform.SetClosing();
  web.CancelAll();
  services.eastMoney.CancelAll();
  pinger_.Cancel();
  delistSchedule.Stop();
  seasonSchedule.Stop();
  life.OnDestroy();
  return services.workers.Stop(wait);
}

std::string Program::StockName(std::string_view code) {
  std::string name;
  stList.EditRowByCode(code, [&name](StList::RowEditor& row) { name = row.Cell(kColName); });
  return name;
}

void Program::FetchOnWorker() {
  services.workers.Start("full list fetch", [this] { fullFetch.Start(); });
}

void Program::TestWebhook() {
  services.workers.Start("webhook test", [this] { notifier.TestWebhook(); });
}

void Program::OpenAiSite() {
  std::string address = TrimCopy(mainForm.Text(mainform::kAiSiteEdit));
  services.platform.OpenUrl(address.empty() ? kDefaultAiSite : address);
}

void Program::OpenFeishuRecord() {
  std::string address = TrimCopy(mainForm.Text(mainform::kFeishuRecordEdit));
  services.platform.OpenUrl(address.empty() ? kFeishuHome : address);
}

}  // namespace kestrova
