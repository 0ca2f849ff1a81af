#include "Program.h"

#include "mainwindow/MainFormControls.h"
#include "shell/StartupFiles.h"
#include "shell/Platform.h"
#include "shell/Workers.h"
#include "common/HostPacer.h"
#include "common/WebFetch.h"
#include "common/TextHelpers.h"

namespace kestrova {

namespace {
constexpr char kDefaultAiSite[] = "https://kimi.moonshot.cn/";
constexpr char kFeishuHome[] = "https://www.feishu.cn/";
}  // namespace

Program::Program(Services& s, Pinger& pinger, std::filesystem::path executable)
    : services(s),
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
      ai(s, mainForm, stList, lines, life, executable.parent_path()),
      dailyChart(s, mainForm, life),
      pinger_(pinger) {
  mainform::AddMainFormControls(mainForm);

  fullFetch.Connect().startSpeedTest = [this] { services.workers.Start("speed test", [this] { speedTest.Run(); }); };
  fullFetch.Connect().upDownCounts = [this] { refresh.UpDownCounts(); };
  fullFetch.Connect().startCourtMonitor = [this] { court.StartCourtMonitor(); };

  refresh.Connect().clearAnnouncements = [this] { store.ClearAnnouncements(); };
  refresh.Connect().feedPass = [this] { feed.FeedPass(); };
  refresh.Connect().cellChanged = [this](const ChangedCell& change) { changeAlerts.OnCellChanged(change); };

  life.Startup().openStore = [this] { store.Connect(AnnouncementDatabasePath(services.runDirectory)); };
  life.Startup().loadCourtList = [this] { courtList.LoadCourtFile(); };
  life.Startup().startVersionCheck = [this] { updater.CheckForUpdate(); };
  life.Startup().seedFeed = [this] { feed.SeedFeed(); };
  life.Startup().startFullFetch = [this] { fullFetch.Start(); };
  life.Startup().refreshTick = [this] { refresh.DataUpdate(); };
  life.Shutdown().releaseStoreThread = [this] { store.ReleaseStoreThread(); };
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
  // window. The list menu's items for the announcements window connect as
  // that lands; the watchlist's item is the window's.
  riskBoard.Connect().locateInMainList = [this](const std::string& name) { filters.LocateInMainList(name); };
  listActions.Connect().addToCourtWatch = [this](const std::string& code) { courtList.AddFromList(code); };
  listActions.Connect().deepAnalysisPrompt = [this](const std::string& code) { ai.CopyDeepAnalysisPrompt(code); };
  // A row of the watchlist shows its stock's daily chart.
  watchlist.records.Connect().showDailyChart = [this](const std::string& code) { dailyChart.ShowDailyChart(code); };
}

bool Program::Shutdown(WebFetch& web, std::chrono::milliseconds wait) {
  services.platform.SetClosing();
  web.CancelAll();
  services.eastMoney.CancelAll();
  pinger_.Cancel();
  life.OnDestroy();
  return services.workers.Stop(wait);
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
