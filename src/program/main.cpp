// Kestrova: starts the shell, the models and the main window, and shuts them
// down in order.
#include <QApplication>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "shell/CommandLine.h"
#include "program/Program.h"
#include "shell/MainFormControls.h"
#include "shell/ui/FormBinder.h"
#include "shell/RunDirectory.h"
#include "shell/Shell.h"
#include "shell/Workers.h"
#include "program/ui/DesktopTray.h"
#include "program/ui/MainWindowActions.h"
#include "mainwindow/ui/MainWindow.h"
#include "program/ui/RiskBoardOpener.h"
#include "program/ui/OpenResearchWindows.h"
#include "announce/ui/AlertSoundPlayer.h"
#include "shell/ui/QtPlatform.h"
#include "shell/ui/ScreenPlacement.h"
#include "shell/ui/SharedGlContext.h"
#include "shell/ui/TerminationSignal.h"
#include "shell/ui/UiThread.h"
#include "program/ui/EmbeddedServicePolling.h"
#include "program/ConnectEmbeddedDataService.h"
#include "common/Clock.h"
#include "common/Endpoints.h"
#include "common/HostPacer.h"
#include "common/Ping.h"
#include "common/WebFetch.h"
#include "dataservice/SourceCheck.h"

namespace {
// Transfers are cancelled and waits released at close, so workers end within
// moments; one stuck beyond this is left to the process's end.
constexpr std::chrono::milliseconds kWorkerShutdownWait{700};
}

int main(int argc, char* argv[]) {
  using namespace kestrova;
  std::vector<std::string> arguments(argv + 1, argv + argc);
  CommandLine options = ParseCommandLine(arguments);
  if (options.help) {
    std::fputs(CommandLineHelp().c_str(), stdout);
    return 0;
  }
  if (!options.error.empty()) {
    std::fprintf(stderr, "kestrova: %s\n\n%s", options.error.c_str(), CommandLineHelp().c_str());
    return 2;
  }

  if (options.checkSources) {
    // A check from a terminal: no window, the run directory's endpoints.
    QCoreApplication core(argc, argv);
    const std::filesystem::path folder =
        std::filesystem::path(QCoreApplication::applicationFilePath().toStdString()).parent_path();
    const std::filesystem::path runDirectory = ChooseRunDirectory(folder, options.runDirectory);
    SystemClock clock;
    if (options.clockStart) {
      clock.ShiftTo(*options.clockStart);
    }
    return dataservice::RunSourceCheck(Endpoints::Load(runDirectory / kEndpointsFileName), clock.Now(), std::cout);
  }

  // The embedded browser of window 2 shares its GL contexts with the
  // windows; Qt wants this said before the application exists. The context
  // itself is made only when window 2 first opens.
  ui::ReserveSharedGlContext();
  QApplication app(argc, argv);
  QApplication::setApplicationName("Kestrova");

  std::filesystem::path executable = QCoreApplication::applicationFilePath().toStdString();
  std::filesystem::path runDirectory = ChooseRunDirectory(executable.parent_path(), options.runDirectory);
  PrepareRunDirectory(runDirectory);

  SystemClock clock;
  if (options.clockStart) {
    clock.ShiftTo(*options.clockStart);
  }
  Shell shell(clock, runDirectory / "log");
  Workers workers;
  // The sound player outlives the platform that plays through it.
  ui::AlertSoundPlayer alertSound;
  alertSound.onUnavailable = [&shell](const std::string& text) { shell.AppendLog(text); };
  ui::QtPlatform platform;
  platform.SetAlertSound(&alertSound);
  platform.ReportUnopenedAddressesTo(&shell);
  // Not const: with no server named, the data service started inside moves
  // the server lines to itself before the first request reads them.
  Endpoints endpoints = Endpoints::Load(runDirectory / kEndpointsFileName);
  WebFetch web;
  // A refused family, and its return, are also said on the status line.
  // Every Kestrova process of this user draws on one budget and ban state.
  PacingSettings pacing = EastMoneyPacing(endpoints);
  pacing.sharedFile = UserSharedFolder() / kSharedPacingFileName;
  HostPacer eastMoney(web, pacing, [&shell](const std::string& line) {
    shell.AppendLog(line);
    shell.SetWorkStatus(line);
  });
  eastMoney.SetTimeOfDay(MarketTimeOfDay(clock));
  Services services{clock, platform, workers, shell, web, eastMoney, endpoints, runDirectory};

  // Declared before the program: it outlives every worker that asks it.
  EmbeddedDataService dataService(shell, clock, endpoints, runDirectory / "data", runDirectory / "log", &eastMoney);
  // One per user and machine: another process's running service is used.
  dataService.ShareWithOtherProcesses(UserSharedFolder());
  SystemPinger pinger;
  Program program(services, pinger, executable);
  const bool embedDataService = !options.noDataService && !endpoints.namesServer;
  if (embedDataService) {
    ConnectEmbeddedDataService(program, dataService);
  }

  int exitCode = 0;
  {
    // The window exists before its created-event steps run, so it hears
    // everything they and the first fetch report.
    ui::MainWindow window(services, program.mainForm, program.stList, program.life);
    ui::ConnectMainWindow(window, program);
    // Before the monitors start, so their first alert can already show.
    auto* tray = new ui::DesktopTray(
        window, program.mainForm, shell, program.notifier.Pause(),
        [&program](const std::string& code) {
          if (std::optional<StRow> row = program.stList.RowByCode(code)) {
            program.filters.LocateInMainList(row->Name());
          }
        },
        QSystemTrayIcon::isSystemTrayAvailable());
    program.notifier.SetDesktopNotices(tray);
    if (embedDataService) {
      ui::PollEmbeddedDataService(&window, dataService);
    }
    if (options.openNewsWindow) {
      // As the user would, once the store holds what the server lists: the
      // main window's button opens window 4.
      program.life.Startup().seedFeed = [&program, &window] {
        program.feed.SeedFeed();
        ui::PostToUi(&window, [&window] {
          if (auto* button = window.findChild<QPushButton*>(ui::ToQ(mainform::kNewsWindowButton))) {
            button->click();
          }
        });
      };
    }
    if (!program.life.OnCreated()) {
      return 0;
    }
    if (options.clockStart) {
      shell.AppendLog("时钟已调整：行情时间从 " + FormatDateTime(*options.clockStart, 1, 0, HourMode::TwentyFourHour) +
                      " 开始继续走时（仅供试用交易日时间表）");
    }
    ui::CloseOnTerminationSignal(window);
    // Open message boxes of workers must not keep the program running.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&window, &ui::MainWindow::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    ui::KeepOnScreen(&window);
    window.show();
    if (options.openRiskBoard) {
      ui::OpenRiskBoard(window);
    }
    if (options.openAnnualSeason) {
      // As the user would: the 功能 page's "年报季" button.
      if (auto* button = window.findChild<QPushButton*>(ui::ToQ(mainform::kAnnualSeasonButton))) {
        button->click();
      }
    }
    if (options.openWatchlist) {
      // As the user would: the main window's button opens window 6, then
      // monitoring starts.
      if (auto* button = window.findChild<QPushButton*>(ui::ToQ(mainform::kWatchlistButton))) {
        button->click();
        program.watchlist.polling.StartMonitoring();
      }
    }
    if (options.openResearch) {
      ui::OpenResearchWindows(window, program);
    }
    exitCode = QApplication::exec();

    // The window is already off the screen. Everything a worker may wait on
    // is released and the workers stopped while the window and its models
    // still exist, so no late notification reaches a freed object.
    if (!program.Shutdown(web, kWorkerShutdownWait)) {
      // Settings are saved; a worker stuck beyond reach (a name lookup, say)
      // must neither keep the process alive nor outlive what it reports to.
      std::fflush(nullptr);
      std::_Exit(exitCode);
    }
  }
  return exitCode;
}
