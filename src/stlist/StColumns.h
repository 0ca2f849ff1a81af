#pragma once
// The 27 columns of the ST list: index, title and initial width (0 = the
// column exists but is hidden). Column numbers are the same in every rule.
#include <array>
#include <string_view>

namespace kestrova {

inline constexpr int kStColumnCount = 27;

enum StColumn : int {
  kColSequence = 0,
  kColCode = 1,
  kColName = 2,
  kColPrice = 3,
  kColChange = 4,
  kColRestructuring = 5,
  kColMarketValue = 6,
  kColCompanyName = 7,
  kColNetAssets = 8,
  kColStTime = 9,
  kColStReasons = 10,
  kColPopularity = 11,
  kColReserved2 = 12,
  kColResults = 13,
  kColIndustry = 14,
  kColController = 15,
  kColLatestReport = 16,
  kColDebtRatio = 17,
  kColNetProfit = 18,
  kColFiveDayChange = 19,
  kColFiveDayInflow = 20,
  kColStProgress = 21,
  kColEventDriven = 22,
  kColHolderCount = 23,
  kColAuditOpinion = 24,
  kColPenalties = 25,
  kColTopHolders = 26,
};

struct StColumnInfo {
  std::string_view title;
  int width;
};

inline constexpr std::array<StColumnInfo, kStColumnCount> kStColumns{{
    {"序号", 50},        {"股票代码", 75},     {"股票名称", 80},         {"最新价", 65},
    {"当前涨幅", 70},    {"重整进展", 100},    {"总市值", 65},           {"公司全称", 0},
    {"净资产", 60},      {"（叠加）被ST时间", 170}, {"被ST原因", 300},   {"人气", 50},
    {"预留2", 0},        {"业绩信息", 300},    {"行业背景", 250},        {"实控人", 120},
    {"最新财报", 0},     {"负债率", 65},       {"净利润", 65},           {"5日涨幅", 70},
    {"5日主力流入", 90}, {"st最新进展", 500},  {"事件驱动公告", 500},    {"股东人数", 150},
    {"审计意见", 150},   {"立案与处罚", 600},  {"前十大流通股东", 600},
}};

}  // namespace kestrova
