#pragma once
// The delisting countdowns as the desktop reads them from its line-one data
// service: each stock's run of trading days below the face value and below
// its board's market-value floor. The risk board's trading page lists them,
// the detail panel names a stock's face-value countdown.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "riskboard/RiskCells.h"

namespace kestrova {

// The trading page's two kinds, after the data center's fourteen.
inline constexpr int kFaceDelistKind = 15;
inline constexpr int kValueDelistKind = 16;

struct DelistCountdown {
  std::string code;
  std::string name;
  std::string board;  // "沪市主板", …, "北交所"
  std::optional<double> close;
  std::optional<double> valueYuan;
  double valueFloorYuan = 0;
  // None for a Beijing stock: its rules differ, it is listed without a count.
  std::optional<int> faceDays;
  std::optional<int> valueDays;
  // The service could not read the runs this day: why ("K线未取到", …). The
  // days are then the last known ones, shown as "--".
  std::string unread;
};

struct DelistCountdowns {
  std::string day;  // the last trading day counted; "" when nothing came
  int days = 20;
  double faceFloorYuan = 1;
  std::vector<DelistCountdown> stocks;

  const DelistCountdown* Find(std::string_view code) const;
};

// The service's answer; nothing (empty day) for a failed, empty or
// unparsable one. A row without a six-digit code is left out.
DelistCountdowns ReadDelistCountdowns(std::string_view body);

// The grid rows of kind 15 (face value) or 16 (market value): name, "12/20",
// the latest close ("0.85元") or value ("2.31亿"), the rise that would end
// the run ("+17.65%"), the board, the code. Stocks at 0 days are left out;
// the longest runs come first, then runs that could not be read ("--" and
// the reason, on a kind's page when they had days of it or are near its
// floor), Beijing stocks (marked, no count) last.
std::vector<RiskRow> DelistRiskRows(int kind, const DelistCountdowns& countdowns);

// The detail panel's line for a stock with a face-value run:
// "面值退市倒计时：已连续12个交易日收盘低于1元，还剩8个交易日". "" for none.
std::string FaceCountdownLine(const DelistCountdowns& countdowns, std::string_view code);
// Its market-value counterpart, with the stock's own board floor:
// "市值退市倒计时：已连续12个交易日收盘总市值低于5亿元，还剩8个交易日".
std::string ValueCountdownLine(const DelistCountdowns& countdowns, std::string_view code);

// The rule texts of the two kinds with the service's floors.
std::string FaceDelistRule(int days, double faceFloorYuan);
std::string ValueDelistRule(int days, double mainFloorYuan, double growthFloorYuan, double bShareFloorYuan);

}  // namespace kestrova
