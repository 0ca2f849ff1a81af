#pragma once
// The life of the main window from its creation to its destruction: the
// start-up steps in order, the closing flag and the shutdown order. Steps that
// belong to other subsystems are hooks they fill in as they arrive; an empty
// hook is skipped.
#include <atomic>
#include <filesystem>
#include <functional>

#include "shell/ClosingFlag.h"
#include "shell/Form.h"
#include "shell/PeriodicTimer.h"
#include "shell/Services.h"

namespace kestrova {

struct StartupHooks {
  std::function<void()> openStore;
  // The data service inside the program, when no server is configured: it
  // starts once the data folder is known to exist and before any request
  // reads the server lines it sets.
  std::function<void()> startDataService;
  std::function<void()> startVersionCheck;
  std::function<bool()> loadDailyChart;  // true when the chart window loaded
  std::function<void()> loadCourtList;
  std::function<void()> seedFeed;
  std::function<void()> startFullFetch;  // starts its own worker
  std::function<bool()> createNewsWindow;  // true when window 4 exists
  std::function<void()> refreshTick;       // every 30 s
};

struct ShutdownHooks {
  std::function<void()> destroyNewsWindow;
  std::function<void()> destroyWatchlistWindow;
  std::function<void()> destroyAiWindow;
  // Window 3 belongs to the main window; it goes before the workers stop so
  // no late picture reaches it.
  std::function<void()> destroyDailyChartWindow;
  std::function<void()> releaseStoreThread;
  // Cuts the requests it is answering, so it never delays the close.
  std::function<void()> stopDataService;
};

class MainWindowLife : public ClosingFlag {
 public:
  static constexpr std::chrono::milliseconds kRefreshPeriod{30000};

  MainWindowLife(Services& services, Form& mainForm, std::filesystem::path executable);

  StartupHooks& Startup() { return startup_; }
  ShutdownHooks& Shutdown() { return shutdown_; }

  // The created event. False when the program must end now (exit code 0):
  // the announcement database could not be written.
  bool OnCreated();
  // The can-be-closed event: sets the closing flag and always allows.
  bool OnCanClose();
  // The will-be-destroyed event.
  void OnDestroy();

  bool RefreshTimerRunning() const { return refreshTimer_.Running(); }

 private:
  void WriteShortcut();

  Services& services_;
  Form& form_;
  std::filesystem::path executable_;
  StartupHooks startup_;
  ShutdownHooks shutdown_;
  PeriodicTimer refreshTimer_;
};

}  // namespace kestrova
