// kestrova-watch: the monitors of one run directory without a screen, for a
// small server. One watcher per run directory: the lock decides between it
// and a desktop on the same folder.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "common/Clock.h"
#include "common/Endpoints.h"
#include "common/HostPacer.h"
#include "common/WebFetch.h"
#include "wiring/EmbeddedDataService.h"
#include "shell/MonitorLock.h"
#include "shell/RunDirectory.h"
#include "shell/Services.h"
#include "shell/Shell.h"
#include "shell/Workers.h"
#include "watch/HeadlessPlatform.h"
#include "watch/WatchOptions.h"
#include "watch/Watcher.h"

namespace {

// Transfers are cancelled and waits released at a stop signal, so workers end
// within moments; one stuck beyond this is left to the process's end, which
// keeps the end of the watcher within a second.
constexpr std::chrono::milliseconds kWorkerShutdownWait{600};

constexpr int kExitRoundFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitLockTaken = 3;
constexpr int kExitCannotStart = 4;

}  // namespace

int main(int argc, char* argv[]) {
  using namespace kestrova;
  WatchOptions options = ParseWatchOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (options.help) {
    std::fputs(WatchOptionsHelp().c_str(), stdout);
    return 0;
  }
  if (!options.error.empty()) {
    std::fprintf(stderr, "kestrova-watch: %s\n\n%s", options.error.c_str(), WatchOptionsHelp().c_str());
    return kExitUsage;
  }

  // The stop signals are taken by one thread of their own: every other
  // thread (workers, the data service) starts with them blocked.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  const std::filesystem::path runDirectory = *options.runDirectory;
  std::error_code looked;
  if (!std::filesystem::is_directory(runDirectory, looked)) {
    // A folder that cannot even be looked at says why.
    const std::string why = looked == std::errc::no_such_file_or_directory ? "does not exist"
                            : looked                                       ? "cannot be read: " + looked.message()
                                                                           : "is not a directory";
    std::fprintf(stderr, "kestrova-watch: %s %s\n", runDirectory.c_str(), why.c_str());
    return kExitCannotStart;
  }
  MonitorLock lock(runDirectory);
  if (!lock.TryAcquire("kestrova-watch") && !lock.TakenByAnother()) {
    std::fprintf(stderr, "kestrova-watch: %s\n", lock.Problem().c_str());
    return kExitCannotStart;
  }
  if (!lock.Held()) {
    std::string holder = lock.HolderText();
    std::fprintf(stderr,
                 "kestrova-watch: the monitors of %s are already running (%s holds %s); not starting a second "
                 "watcher\n",
                 runDirectory.c_str(), holder.empty() ? "another process" : holder.c_str(), lock.Path().c_str());
    return kExitLockTaken;
  }
  std::error_code made;
  std::filesystem::create_directories(runDirectory / "data", made);

  SystemClock clock;
  if (options.clockStart) {
    clock.ShiftTo(*options.clockStart);
  }
  Shell shell(clock, runDirectory / "log");
  HeadlessPlatform platform(shell);
  Workers workers;
  Endpoints endpoints = Endpoints::Load(runDirectory / kEndpointsFileName);
  WebFetch web;
  // Every Kestrova process of this user draws on one budget and ban state.
  PacingSettings pacing = EastMoneyPacing(endpoints);
  pacing.sharedFile = UserSharedFolder() / kSharedPacingFileName;
  HostPacer eastMoney(web, pacing, [&shell](const std::string& line) { shell.AppendLog(line); });
  eastMoney.SetTimeOfDay(MarketTimeOfDay(clock));
  Services services{clock, platform, workers, shell, web, eastMoney, endpoints, runDirectory};
  // Declared before the watcher: it outlives every worker that asks it.
  EmbeddedDataService dataService(shell, clock, endpoints, runDirectory / "data", runDirectory / "log", &eastMoney);
  // One per user and machine: another process's running service is used.
  dataService.ShareWithOtherProcesses(UserSharedFolder());
  Watcher watcher(services);

  std::thread signalWaiter([&] {
    int received = 0;
    sigwait(&stopSignals, &received);
    if (received == SIGTERM || received == SIGINT) {
      watcher.Stop();
      platform.SetClosing();
      web.CancelAll();
      eastMoney.CancelAll();
    }
  });
  auto endSignalWaiter = [&] {
    // Wakes the waiter when no signal came.
    pthread_kill(signalWaiter.native_handle(), SIGTERM);
    signalWaiter.join();
  };

  // What needs the owner's hand (a secret file others may read) goes to the
  // journal too, not only into the daily log.
  watcher.Connect().warn = [](const std::string& line) { std::fprintf(stderr, "kestrova-watch: %s\n", line.c_str()); };
  std::string error;
  if (!watcher.Load(error)) {
    std::fprintf(stderr, "kestrova-watch: %s\n", error.c_str());
    endSignalWaiter();
    return kExitCannotStart;
  }
  if (!endpoints.namesServer) {
    // No server named: the data service runs here, as in the desktop.
    watcher.ListFetch().Connect().sourceNotReady = [&dataService] { return dataService.NotReadyText(); };
    dataService.Connect().startFullFetch = [&watcher] { return watcher.ListFetch().Start(); };
    dataService.Start();
    watcher.Connect().tick = [&dataService] { dataService.Poll(); };
  }
  watcher.FetchList();
  std::fprintf(stderr, "kestrova-watch: watching %s; log: %s\n", watcher.WatchSummary().c_str(),
               shell.LogFile().c_str());
  shell.AppendLog("kestrova-watch 开始监控：" + watcher.WatchSummary());

  int exitCode = 0;
  if (options.once) {
    std::vector<std::string> failures = watcher.RunOnce();
    for (const std::string& failure : failures) {
      std::fprintf(stderr, "kestrova-watch: round not done: %s\n", failure.c_str());
    }
    exitCode = failures.empty() ? 0 : kExitRoundFailed;
  } else {
    watcher.Run();
  }
  platform.SetClosing();
  web.CancelAll();
  eastMoney.CancelAll();
  bool stopped = watcher.Shutdown(kWorkerShutdownWait);
  dataService.Stop();
  shell.AppendLog("kestrova-watch 已停止");
  endSignalWaiter();
  if (!stopped) {
    // Marks and status are saved; a worker stuck beyond reach must not keep
    // the process alive nor outlive what it reports to.
    std::fflush(nullptr);
    std::_Exit(exitCode);
  }
  return exitCode;
}
