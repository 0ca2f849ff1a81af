#pragma once
// The trading-class delisting rules on one stock's days: which board a code
// belongs to and that board's market-value floor, and how the runs of days
// below the face-value floor and below the market-value floor grow, break or
// stand still. A day the stock did not trade (suspended) neither counts nor
// breaks a run: the rules count the stock's own trading days.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/DelistSettings.h"

namespace kestrova::dataservice {

enum class DelistBoard {
  ShanghaiMain,  // 60…
  ShenzhenMain,  // 00…
  ChiNext,       // 30…
  Star,          // 68…
  Beijing,       // 4…, 8…, 92…: other rules, listed without a count
  Other,         // anything else: not listed
};

DelistBoard DelistBoardOf(std::string_view code);
// "沪市主板", "深市主板", "创业板", "科创板", "北交所"; "" for Other.
std::string DelistBoardName(DelistBoard board);
// The board's market-value floor in yuan; for Beijing the growth boards'
// (the page lists Beijing stocks below it, without a count).
double ValueFloorYuan(DelistBoard board, const DelistSettings& settings);
bool Counted(DelistBoard board);

// One day of a stock. No close: it did not trade that day.
struct DelistDay {
  std::optional<double> close;
  std::optional<double> valueYuan;
};

struct DelistRuns {
  int faceDays = 0;   // consecutive trading days closing below the face value
  int valueDays = 0;  // consecutive trading days with the value below the floor
  bool operator==(const DelistRuns&) const = default;
};

// The runs after one more day. A trading day without a value leaves the
// value run as it was (nothing is known of it), the face run follows the close.
DelistRuns AdvanceRuns(DelistRuns runs, const DelistDay& day, double valueFloorYuan, const DelistSettings& settings);
// The runs at the end of a sequence of days, oldest first.
DelistRuns CountRuns(const std::vector<DelistDay>& days, double valueFloorYuan, const DelistSettings& settings);

// One stock as the countdowns keep it: its latest figures and its runs up to
// the last trading day the service counted.
struct DelistRecord {
  std::string code;
  std::string name;
  std::optional<double> close;      // the latest close (the last one before a suspension)
  std::optional<double> valueYuan;  // the latest total market value
  DelistRuns runs;
  // Its K-lines were wanted and did not come: the runs are not known and are
  // rebuilt on the next pass.
  bool needsRebuild = false;
};

// Whether a stock is close enough to a floor that its runs are rebuilt from
// its day K-lines when the service has no unbroken history of it: a close
// below 1.5 times the face value, or a value below 1.5 times its floor.
bool NearAFloor(const DelistDay& day, double valueFloorYuan, const DelistSettings& settings);

// The rise in percent that would lift `figure` to `floor` and end its run
// ("+17.65%" as 17.65); 0 when it is not below.
double RiseToFloorPercent(double figure, double floor);

}  // namespace kestrova::dataservice
