#pragma once
#include <optional>
#include <string>

#include "rules/TradingRuns.h"

namespace kestrova::dataservice {

// One stock as the countdowns keep it: its latest figures and its runs up to
// the last trading day the service counted.
struct DelistRecord {
  std::string code;
  std::string name;
  std::optional<double> close;      // the latest close (the last one before a suspension)
  std::optional<double> valueYuan;  // the latest total market value
  rules::DelistRuns runs;
  // A figure its runs needed did not come (its K-lines, a B close's rate, its
  // share count): the runs are not known (the counts are the last known
  // ones) and are rebuilt on the next pass.
  bool needsRebuild = false;
  std::string unreadReason;  // why, when needsRebuild
};


}  // namespace kestrova::dataservice
