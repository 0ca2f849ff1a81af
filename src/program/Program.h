#pragma once
// The program's core, assembled: the main window's models and every
// subsystem, with the calls between subsystems connected. No Qt here; the
// window binds to it and tests can build it whole.
#include <filesystem>

#include "announce/AnnouncementStore.h"
#include "announce/ColumnChangeAlerts.h"
#include "announce/ExchangeScans.h"
#include "announce/Notifier.h"
#include "announce/ServerFeed.h"
#include "announce/WebhookSender.h"
#include "court/CourtMonitor.h"
#include "court/CourtWatchList.h"
#include "shell/Form.h"
#include "mainwindow/MainWindowLife.h"
#include "lines/ServerLines.h"
#include "shell/Services.h"
#include "lines/SpeedTest.h"
#include "common/Ping.h"
#include "stlist/FullListFetch.h"
#include "stlist/ListFilters.h"
#include "stlist/ListSorting.h"
#include "stlist/RefreshSchedule.h"
#include "stlist/StList.h"
#include "updater/Updater.h"
#include "watchlist/Watchlist.h"
#include "stlist/ListActions.h"
#include "riskboard/RiskBoard.h"
#include "riskboard/AnnualSeason.h"
#include "riskboard/AnnualSeasonAlerts.h"
#include "riskboard/AnnualSeasonSchedule.h"
#include "riskboard/DelistAlerts.h"
#include "riskboard/DelistCountdownSchedule.h"
#include "riskboard/LatestDelistCountdowns.h"
#include "newswindow/StockAnnouncementLists.h"
#include "research/DataCenterFills.h"
#include "research/DetailPanel.h"
#include "research/PopularityRanks.h"
#include "newswindow/NewsWindow.h"
#include "aiwindow/AiInterpretation.h"
#include "dailychart/DailyChart.h"
#include "wiring/MonitorHandover.h"

namespace kestrova {

class Program {
 public:
  Program(Services& services, Pinger& pinger, std::filesystem::path executable);

  Services& services;
  // Whether this window runs the monitors, or a watcher of the run
  // directory does.
  MonitorHandover monitors;
  Form mainForm;
  StList stList;
  ServerLines lines;
  SpeedTest speedTest;
  ListSorting sorting;
  FullListFetch fullFetch;
  RefreshSchedule refresh;
  ListFilters filters;
  AnnouncementStore store;
  WebhookSender webhooks;
  Notifier notifier;
  ServerFeed feed;
  ColumnChangeAlerts changeAlerts;
  CourtWatchList courtList;
  CourtMonitor court;
  Updater updater;
  MainWindowLife life;
  Watchlist watchlist;
  ListActions listActions;
  RiskBoard riskBoard;
  AnnualSeason annualSeason;
  ExchangeScans scans;
  StockAnnouncementLists stockLists;
  PopularityRanks popularity;
  DataCenterFills dataCenterFills;
  DetailPanel detailPanel;
  NewsWindow newsWindow;
  AiInterpretation ai;
  DailyChart dailyChart;
  // The delisting countdowns of line one's data service: the answer read
  // last (the detail panel's lines), the alerts, and when they are read.
  LatestDelistCountdowns delistCountdowns;
  DelistAlerts delistAlerts;
  DelistCountdownSchedule delistSchedule;
  // The annual season's alerts, read from line one's data service.
  AnnualSeasonAlerts seasonAlerts;
  AnnualSeasonSchedule seasonSchedule;

  // The window has closed: ends every wait of the workers (message boxes,
  // transfers, paced waits, pings), saves the window's states and stops the
  // workers, while everything they report to still exists. False when a
  // worker is still stuck after `wait`: the caller then ends the process
  // without freeing what that worker uses.
  bool Shutdown(WebFetch& web, std::chrono::milliseconds wait);

  // Starts a full list fetch on a worker, as a line change asks for.
  void FetchOnWorker();
  // The "测试" button: the test message goes out on a worker.
  void TestWebhook();
  // "开启监控": the court monitor, unless a watcher runs the monitors.
  void StartCourtMonitor();
  // The bot's secret box: its text into the form at start, and into the
  // owner-only secret file when the user has changed it.
  void LoadFeishuSecret();
  void SaveFeishuSecret();
  // "打开AI（&F3）" and "数据记录（&F4）".
  void OpenAiSite();
  void OpenFeishuRecord();

 private:
  // The name in the ST list's row of `code` ("" when it has none).
  std::string StockName(std::string_view code);
  void ConnectMonitors();
  void ConnectStockListsToNewsWindow();
  void ConnectDelistCountdowns();
  void ConnectAnnualSeasonAlerts();
  // The codes of the ST list and the watchlist, for the alerts of those
  // two lists; blocks on the watch file.
  std::set<std::string> FollowedByUser();

  // The one-stock list window 4 was last prepared for; touched only by the
  // lists' hooks, which run one at a time.
  struct ShownStockList {
    StockAnnouncementLists::Ticket ticket = 0;
    NewsList::Generation generation = 0;
  };
  ShownStockList shownStockList_;

  Pinger& pinger_;
};

}  // namespace kestrova
