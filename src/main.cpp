// Kestrova: starts the shell, the models and the main window, and shuts them
// down in order.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/CommandLine.h"
#include "app/HostsFile.h"
#include "app/Form.h"
#include "app/MainFormControls.h"
#include "app/MainWindowLife.h"
#include "app/RunDirectory.h"
#include "app/ServerLines.h"
#include "app/Shell.h"
#include "app/SpeedTest.h"
#include "app/Workers.h"
#include "app/ui/FormBinder.h"
#include "app/ui/MainWindow.h"
#include "app/ui/QtPlatform.h"
#include "common/Clock.h"
#include "common/Endpoints.h"
#include "common/Ping.h"
#include "common/WebFetch.h"
#include "stlist/StList.h"

namespace {
constexpr std::chrono::seconds kWorkerShutdownWait{5};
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

  QApplication app(argc, argv);
  QApplication::setApplicationName("Kestrova");

  std::filesystem::path executable = QCoreApplication::applicationFilePath().toStdString();
  std::filesystem::path runDirectory = ChooseRunDirectory(executable.parent_path(), options.runDirectory);

  SystemClock clock;
  if (options.clockStart) {
    clock.ShiftTo(*options.clockStart);
  }
  Shell shell(clock, runDirectory / "log");
  Workers workers;
  ui::QtPlatform platform;
  const Endpoints endpoints = Endpoints::Load(runDirectory / kEndpointsFileName);
  const WebFetch web;
  Services services{clock, platform, workers, shell, web, endpoints, runDirectory};

  Form mainForm;
  mainform::AddMainFormControls(mainForm);
  StList stList;
  ServerLines lines(mainForm, endpoints, clock);
  SystemPinger pinger;
  SpeedTest speedTest(services, mainForm, lines, pinger);
  MainWindowLife life(services, mainForm, executable);

  if (!life.OnCreated()) {
    return 0;
  }
  if (options.clockStart) {
    shell.AppendLog("时钟已调整：行情时间从 " + FormatDateTime(*options.clockStart, 1, 0, HourMode::TwentyFourHour) +
                    " 开始继续走时（仅供试用交易日时间表）");
  }

  int exitCode = 0;
  {
    ui::MainWindow window(services, mainForm, stList, life);
    window.Binder().OnClicked(mainform::kSpeedTestButton, [&] { speedTest.OnButtonClicked(); });
    window.Binder().OnDoubleClicked(mainform::kHostsLabel, [&] { OpenHostsFile(platform); });
    window.show();
    exitCode = QApplication::exec();
    platform.SetClosing();
    life.OnDestroy();
  }
  if (!workers.Stop(kWorkerShutdownWait)) {
    // Settings are saved; a worker stuck on a dead peer must not keep the
    // process alive.
    std::_Exit(exitCode);
  }
  return exitCode;
}
