#include "watchlist/WatchWindowLife.h"

#include "shell/MainFormControls.h"
#include "shell/ControlStates.h"
#include "shell/Shell.h"
#include "watchlist/WatchFormControls.h"

namespace kestrova {

bool WatchWindowLife::OnCreated() {
  bool closed = false;
  if (!open_.compare_exchange_strong(closed, true)) {
    return false;
  }
  mainForm_.SetEnabled(mainform::kWatchlistButton, false);
  watchForm_.SetCaption(watchform::kCaption, watchform::kWindowTitle);
  RestoreControlStates(watchForm_, services_.runDirectory / kConfigFileName);
  // The box's state in config.ini is not monitoring: monitoring follows the
  // list.
  watchForm_.SetChecked(watchform::kMonitorCheck, false);
  watchForm_.SetCaption(watchform::kMonitorCheck, watchform::kMonitorOffCaption);
  records_.LoadWatchFile();
  records_.ResetSortDirection();
  records_.SetWindowOpen(true);
  if (records_.RowCount() > 0) {
    polling_.StartMonitoring();
  }
  return true;
}

void WatchWindowLife::OnCanClose() {
  polling_.StopMonitoring();
}

void WatchWindowLife::OnDestroy() {
  bool wasOpen = true;
  if (!open_.compare_exchange_strong(wasOpen, false)) {
    return;
  }
  polling_.StopMonitoring();
  records_.SetWindowOpen(false);
  if (SaveControlStates(watchForm_, services_.runDirectory / kConfigFileName, kWatchlistSaveExclusions) ==
      SaveOutcome::KeptUnreadableFile) {
    services_.shell.AppendLog("config.ini 无法读取，自选监控系统的设置没有保存，原文件保持不变");
  }
  if (!mainLife_.Closing()) {
    mainForm_.SetEnabled(mainform::kWatchlistButton, true);
  }
}

}  // namespace kestrova
