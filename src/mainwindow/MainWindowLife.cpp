#include "mainwindow/MainWindowLife.h"

#include "shell/ControlStates.h"
#include "shell/MainFormControls.h"
#include "shell/Platform.h"
#include "shell/RunDirectory.h"
#include "shell/Shell.h"
#include "shell/StartupFiles.h"
#include "shell/Workers.h"

namespace kestrova {

namespace {
constexpr std::string_view kShortcutName = "Kestra";
constexpr std::chrono::milliseconds kAfterTemplateWait{2000};
}  // namespace

MainWindowLife::MainWindowLife(Services& services, Form& mainForm, std::filesystem::path executable)
    : services_(services), form_(mainForm), executable_(std::move(executable)) {}

bool MainWindowLife::OnCreated() {
  TemplateResult database = EnsureTemplateDatabase(AnnouncementDatabasePath(services_.runDirectory));
  if (database == TemplateResult::Failed) {
    services_.platform.ShowMessage(kMissingFilesTitle, kMissingFilesText);
    return false;
  }
  if (database == TemplateResult::Written) {
    services_.platform.PumpingDelay(kAfterTemplateWait);
  }
  RestoreControlStates(form_, services_.runDirectory / kConfigFileName);
  if (startup_.openStore) {
    startup_.openStore();
  }
  if (startup_.startDataService) {
    startup_.startDataService();
  }
  // No window skin: the desktop's own style stands in for it.
  if (startup_.startVersionCheck) {
    services_.workers.Start("version check", startup_.startVersionCheck);
  }
  if (startup_.loadDailyChart && startup_.loadDailyChart()) {
    form_.SetEnabled(mainform::kDailyChartCheck, true);
  }
  WriteShortcut();
  refreshTimer_.Start(kRefreshPeriod, [this] {
    if (startup_.refreshTick && !Closing()) {
      startup_.refreshTick();
    }
  });
  if (startup_.loadCourtList) {
    startup_.loadCourtList();
  }
  if (startup_.seedFeed) {
    services_.workers.Start("feed seeding", startup_.seedFeed);
  }
  if (startup_.startFullFetch) {
    startup_.startFullFetch();  // its start steps are quick; the fetch runs on a worker
  }
  form_.SetVisible(mainform::kRiskBoardCheck, true);
  form_.SetEnabled(mainform::kRiskBoardCheck, true);
  if (startup_.createNewsWindow && startup_.createNewsWindow()) {
    form_.SetEnabled(mainform::kNewsWindowButton, true);
  }
  return true;
}

bool MainWindowLife::OnCanClose() {
  SetClosing();
  return true;
}

void MainWindowLife::OnDestroy() {
  SetClosing();
  if (SaveControlStates(form_, services_.runDirectory / kConfigFileName, kMainWindowSaveExclusions) ==
      SaveOutcome::KeptUnreadableFile) {
    services_.shell.AppendLog("config.ini 无法读取，本次的设置没有保存，原文件保持不变");
  }
  refreshTimer_.Stop();
  for (const auto& hook : {shutdown_.destroyNewsWindow, shutdown_.destroyWatchlistWindow, shutdown_.destroyAiWindow,
                           shutdown_.destroyDailyChartWindow, shutdown_.releaseStoreThread, shutdown_.stopDataService}) {
    if (hook) {
      hook();
    }
  }
}

void MainWindowLife::WriteShortcut() {
  if (IsInstalledProgram(executable_.parent_path())) {
    return;  // the package's menu entry starts it
  }
  if (auto desktop = FindDesktopFolder()) {
    WriteDesktopLauncher(*desktop, std::string(kShortcutName), executable_, services_.runDirectory);
  }
}

}  // namespace kestrova
