#pragma once
// Alerts for real changes of the announcement-driven cells of the ST list:
// the new text, or the server's interpretation of the announcement behind it,
// to the log, the Feishu group and the alert sound.
#include <string>

#include "announce/Notifier.h"
#include "lines/ServerLines.h"
#include "shell/Services.h"
#include "stlist/RefreshSchedule.h"

namespace kestrova {

// The label a column's changes carry in messages ("" for column 9).
std::string ChangeLabel(int column);

class ColumnChangeAlerts {
 public:
  ColumnChangeAlerts(Services& services, const ServerLines& lines, Notifier& notifier)
      : services_(services), lines_(lines), notifier_(notifier) {}

  // Called after the refresh wrote the changed cell.
  void OnCellChanged(const ChangedCell& change);

 private:
  std::string Fetch(const struct ServiceRequest& request);

  Services& services_;
  const ServerLines& lines_;
  Notifier& notifier_;
};

}  // namespace kestrova
