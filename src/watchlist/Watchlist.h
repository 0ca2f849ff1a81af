#pragma once
// Window 6's core, assembled: its controls, its rows and file, the record
// actions, price polling and the window's life.
#include <string>

#include "announce/Notifier.h"
#include "lines/ServerLines.h"
#include "shell/ClosingFlag.h"
#include "shell/Form.h"
#include "shell/Services.h"
#include "stlist/StList.h"
#include "watchlist/WatchFile.h"
#include "watchlist/WatchList.h"
#include "watchlist/WatchPolling.h"
#include "watchlist/WatchRecords.h"
#include "watchlist/WatchWindowLife.h"

namespace kestrova {

class Watchlist {
 public:
  Watchlist(Services& services, Form& mainForm, const StList& stList, Notifier& notifier, const ServerLines& lines,
            const ClosingFlag& mainLife);

  // A row was clicked: the boxes, the distance and the moving averages.
  void OnRowClicked(WatchList::RowId row);

  Form form;
  WatchList list;
  WatchFile file;
  WatchRecords records;
  WatchPolling polling;
  WatchWindowLife life;
};

}  // namespace kestrova
