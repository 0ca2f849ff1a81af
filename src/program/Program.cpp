#include "program/Program.h"

#include "shell/MainFormControls.h"
#include "shell/StartupFiles.h"
#include "shell/Platform.h"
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
      scans(s, mainForm, stList),
      stockLists(s),
      popularity(s, stList),
      dataCenterFills(s, mainForm, stList, refresh),
      detailPanel(s, mainForm, stList),
      newsWindow(s, mainForm, stList, store, lines, notifier),
      ai(s, mainForm, stList, lines, life, executable.parent_path()),
      dailyChart(s, mainForm, life),
      pinger_(pinger) {
  mainform::AddMainFormControls(mainForm);

  fullFetch.Connect().startSpeedTest = [this] { services.workers.Start("speed test", [this] { speedTest.Run(); }); };
  fullFetch.Connect().upDownCounts = [this] { refresh.UpDownCounts(); };
  fullFetch.Connect().startCourtMonitor = [this] { court.StartCourtMonitor(); };

  refresh.Connect().clearAnnouncements = [this] { store.ClearAnnouncements(); };
  refresh.Connect().feedPass = [this] { feed.FeedPass(); };
  refresh.Connect().popularityRound = [this](std::vector<std::string> codes) {
    popularity.StartDueRound(std::move(codes));
  };
  refresh.Connect().cellChanged = [this](const ChangedCell& change) { changeAlerts.OnCellChanged(change); };

  life.Startup().openStore = [this] { store.Connect(AnnouncementDatabasePath(services.runDirectory)); };
  life.Startup().loadCourtList = [this] { courtList.LoadCourtFile(); };
  life.Startup().startVersionCheck = [this] { updater.CheckForUpdate(); };
  life.Startup().seedFeed = [this] { feed.SeedFeed(); };
  life.Startup().startFullFetch = [this] { fullFetch.Start(); };
  life.Startup().refreshTick = [this] { refresh.DataUpdate(); };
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
  // The trading page's countdowns: line one's data service counts them.
  riskBoard.Connect().readDelistCountdowns = [this] {
    return SuccessBody(Send(services.web, DelistCountdownRequest(lines)));
  };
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

  // A clicked row shows its stock in windows 2 and 3, whose summary reads
  // the panel's penalty step; a row of the watchlist shows its daily chart.
  detailPanel.Connect().showDailyChart = [this](const std::string& code) { dailyChart.ShowDailyChart(code); };
  detailPanel.Connect().showAiInterpretation = [this](const std::string& code) { ai.ShowAiInterpretation(code); };
  ai.Connect().penaltySummary = [this] { return detailPanel.PenaltySummary(); };
  listActions.Connect().deepAnalysisPrompt = [this](const std::string& code) { ai.CopyDeepAnalysisPrompt(code); };
  watchlist.records.Connect().showDailyChart = [this](const std::string& code) { dailyChart.ShowDailyChart(code); };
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
