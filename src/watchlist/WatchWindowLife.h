#pragma once
// The life of window 6: what opening it restores and loads, what closing it
// stops, and what its destruction saves. The main window's "自选监控系统"
// button is disabled while it is open.
#include <atomic>

#include "shell/ClosingFlag.h"
#include "shell/Form.h"
#include "shell/Services.h"
#include "watchlist/WatchPolling.h"
#include "watchlist/WatchRecords.h"

namespace kestrova {

class WatchWindowLife {
 public:
  WatchWindowLife(Services& services, Form& mainForm, Form& watchForm, WatchRecords& records, WatchPolling& polling,
                  const ClosingFlag& mainLife)
      : services_(services),
        mainForm_(mainForm),
        watchForm_(watchForm),
        records_(records),
        polling_(polling),
        mainLife_(mainLife) {}

  // The created event: control states, the watch file, and monitoring when
  // the list has rows. False when the window is open already.
  bool OnCreated();
  // The can-be-closed event: polling stops.
  void OnCanClose();
  // The will-be-destroyed event: the control states are saved. Once only.
  void OnDestroy();

  bool Open() const { return records_.WindowOpen(); }

 private:
  Services& services_;
  Form& mainForm_;
  Form& watchForm_;
  WatchRecords& records_;
  WatchPolling& polling_;
  const ClosingFlag& mainLife_;
  std::atomic<bool> open_{false};
};

}  // namespace kestrova
