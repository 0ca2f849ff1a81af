#include "rules/TradingRuns.h"

namespace kestrova::rules {

namespace {
constexpr double kNearFactor = 1.5;
}  // namespace

DelistRuns AdvanceRuns(DelistRuns runs, const DelistDay& day, double valueFloorYuan, const DelistSettings& settings) {
  if (runs.unread || day.unread) {
    runs.unread = true;
    return runs;
  }
  if (!day.close || *day.close <= 0) {
    return runs;  // suspended: the stock's own trading days are counted
  }
  runs.faceDays = *day.close < settings.faceValueYuan ? runs.faceDays + 1 : 0;
  if (day.valueYuan && *day.valueYuan > 0) {
    runs.valueDays = *day.valueYuan < valueFloorYuan ? runs.valueDays + 1 : 0;
  }
  return runs;
}

DelistRuns CountRuns(const std::vector<DelistDay>& days, double valueFloorYuan, const DelistSettings& settings) {
  DelistRuns runs;
  for (const DelistDay& day : days) {
    runs = AdvanceRuns(runs, day, valueFloorYuan, settings);
  }
  return runs;
}

bool NearAFloor(const DelistDay& day, double valueFloorYuan, const DelistSettings& settings) {
  return (day.close && *day.close > 0 && *day.close < kNearFactor * settings.faceValueYuan) ||
         (day.valueYuan && *day.valueYuan > 0 && *day.valueYuan < kNearFactor * valueFloorYuan);
}

double RiseToFloorPercent(double figure, double floor) {
  if (figure <= 0 || figure >= floor) {
    return 0;
  }
  return (floor / figure - 1) * 100;
}

}  // namespace kestrova::rules
