#pragma once
// The two scans that walk the ST list through East Money's announcement list
// and fill one column each by keyword rules: "ST进展" fills column 10 with the
// latest announcement about the treatment's progress, "重整进展" column 5
// with the latest restructuring announcement of the chosen year.
//
// A scan takes the stocks' codes when it starts and writes each result into
// the row of its code under the list's lock, so a sort or refresh that
// re-orders the list meanwhile never puts a result into another stock's row.
// Its button is its running flag: a second click while it runs does nothing.
// Requests go one after another through the East Money queue.
#include <string>
#include <string_view>
#include <vector>

#include "announce/AnnouncementPages.h"
#include "shell/Form.h"
#include "shell/Services.h"
#include "stlist/StList.h"

namespace kestrova {

// Column 10: whether an announcement tells of the treatment's progress.
bool TakenForStProgress(const AnnouncementItem& item);

// Column 5: what one announcement means for the row.
enum class RestructuringVerdict {
  Skip,   // not a restructuring announcement of the year: look further
  Over,   // the restructuring is over, off or being carried out: empty cell
  Take,   // its scan result cell goes into the column
};
RestructuringVerdict JudgeForRestructuring(const AnnouncementItem& item, std::string_view year);

class ExchangeScans {
 public:
  ExchangeScans(Services& services, Form& mainForm, StList& list)
      : services_(services), form_(mainForm), list_(list) {}

  // The "ST进展" button: disables it and scans on a worker. False (and
  // nothing happens) while the scan runs.
  bool ScanStProgress();
  // The "重整进展" button, likewise.
  bool ScanRestructuring();

 private:
  void RunStProgress(std::vector<std::string> codes);
  // True (said in the log and the status) when the announcement host counts
  // as banned: the scan stops.
  bool HostRefuses(const char* scan);
  void RunRestructuring(std::vector<std::string> codes);
  bool Start(std::string_view button, const char* name, void (ExchangeScans::*run)(std::vector<std::string>));
  AnnouncementPage Fetch(const std::string& code, int pageSize, int pageIndex);
  void Finish(int column);

  Services& services_;
  Form& form_;
  StList& list_;
};

}  // namespace kestrova
