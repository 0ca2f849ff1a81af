#pragma once
// The trading-class delisting rules on one stock's days: how the runs of days
// below the face-value floor and below the market-value floor grow, break or
// stand still.
// 连续20个交易日每日股票收盘价均低于1元 / 收盘总市值均低于N亿元: the rules
// count the stock's own trading days, so a day it did not trade (suspended
// for the whole day) neither counts nor breaks a run.
#include <optional>
#include <vector>

#include "common/DelistSettings.h"

namespace kestrova::rules {

// One day of a stock. No close: it did not trade that day (a whole-day
// suspension). Unread: it traded but a figure the day needs is missing, so
// the day can neither count nor be skipped.
struct DelistDay {
  std::optional<double> close;
  std::optional<double> valueYuan;
  bool unread = false;
};

struct DelistRuns {
  int faceDays = 0;   // consecutive trading days closing below the face value
  int valueDays = 0;  // consecutive trading days with the value below the floor
  // A day of the sequence was unread: the runs are not known (the counts are
  // the last known ones, shown as not known).
  bool unread = false;
  bool operator==(const DelistRuns&) const = default;
};

// The runs after one more day. A trading day without a value leaves the
// value run as it was (nothing is known of it), the face run follows the close.
// An unread day makes the runs unread, and unread runs stay so.
DelistRuns AdvanceRuns(DelistRuns runs, const DelistDay& day, double valueFloorYuan, const DelistSettings& settings);
// The runs at the end of a sequence of days, oldest first.
DelistRuns CountRuns(const std::vector<DelistDay>& days, double valueFloorYuan, const DelistSettings& settings);

// Whether a stock is close enough to a floor that its runs are rebuilt from
// its day K-lines when the service has no unbroken history of it: a close
// below 1.5 times the face value, or a value below 1.5 times its floor.
bool NearAFloor(const DelistDay& day, double valueFloorYuan, const DelistSettings& settings);

// The rise in percent that would lift `figure` to `floor` and end its run
// ("+17.65%" as 17.65); 0 when it is not below.
double RiseToFloorPercent(double figure, double floor);

}  // namespace kestrova::rules
