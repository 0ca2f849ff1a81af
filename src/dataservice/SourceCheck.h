#pragma once
// `--check-sources`: asks each East Money service the program reads once,
// through the family queues, and checks the answer against what its reader
// needs (members present, their types, the page size it got), so a user
// whose list stays empty can tell a refusal from a changed service. One line
// per service; at most 15 requests in all.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "common/Endpoints.h"
#include "common/HostPacer.h"
#include "common/MarketTime.h"

namespace kestrova::dataservice {

enum class SourceVerdict { Ok, NoData, Drifted, Refused, Unreachable };

struct SourceCheckLine {
  std::string name;     // "ST board", "announcement list" …
  std::string address;  // scheme, host and path
  int status = 0;       // HTTP status, 0 when none came
  int rows = -1;        // rows of the answer's list; -1 for an answer without one
  int pageSize = -1;    // rows of one page when the service pages; -1 otherwise
  std::vector<std::string> missing;  // members the reader needs that the answer lacks or mistypes
  std::string note;                   // why, when not ok
  SourceVerdict verdict = SourceVerdict::Ok;
};

inline constexpr int kMaxSourceCheckRequests = 15;

// Asks every service once through `pacer`, as at `now`; `each` hears every
// line as soon as its service answered (a failing family backs off, so the
// whole check can take a while).
std::vector<SourceCheckLine> CheckSources(const Endpoints& endpoints, HostPacer& pacer, MarketTime now,
                                          const std::function<void(const SourceCheckLine&)>& each = {});

// "address  HTTP 200  rows 100  page 100  missing -  ok"
std::string SourceCheckText(const SourceCheckLine& line);
// 1 when any service drifted, refused or could not be reached; 0 otherwise.
int SourceCheckExitCode(const std::vector<SourceCheckLine>& lines);

// The whole command for both programs: loads nothing itself, prints to
// `out`, returns the exit code.
int RunSourceCheck(const Endpoints& endpoints, MarketTime now, std::ostream& out);

}  // namespace kestrova::dataservice
