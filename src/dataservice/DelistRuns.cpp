#include "dataservice/DelistRuns.h"

namespace kestrova::dataservice {

namespace {
constexpr double kNearFactor = 1.5;
}  // namespace

DelistBoard DelistBoardOf(std::string_view code) {
  if (code.size() != 6) {
    return DelistBoard::Other;
  }
  if (code.starts_with("60")) {
    return DelistBoard::ShanghaiMain;
  }
  if (code.starts_with("00")) {
    return DelistBoard::ShenzhenMain;
  }
  if (code.starts_with("30")) {
    return DelistBoard::ChiNext;
  }
  if (code.starts_with("68")) {
    return DelistBoard::Star;
  }
  if (code.starts_with("4") || code.starts_with("8") || code.starts_with("92")) {
    return DelistBoard::Beijing;
  }
  return DelistBoard::Other;
}

std::string DelistBoardName(DelistBoard board) {
  switch (board) {
    case DelistBoard::ShanghaiMain:
      return "沪市主板";
    case DelistBoard::ShenzhenMain:
      return "深市主板";
    case DelistBoard::ChiNext:
      return "创业板";
    case DelistBoard::Star:
      return "科创板";
    case DelistBoard::Beijing:
      return "北交所";
    case DelistBoard::Other:
      break;
  }
  return {};
}

double ValueFloorYuan(DelistBoard board, const DelistSettings& settings) {
  return board == DelistBoard::ShanghaiMain || board == DelistBoard::ShenzhenMain ? settings.mainBoardValueYuan
                                                                                   : settings.growthBoardValueYuan;
}

bool Counted(DelistBoard board) {
  return board != DelistBoard::Beijing && board != DelistBoard::Other;
}

DelistRuns AdvanceRuns(DelistRuns runs, const DelistDay& day, double valueFloorYuan, const DelistSettings& settings) {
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

}  // namespace kestrova::dataservice
