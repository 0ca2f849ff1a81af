// The trading page's rows and the detail panel's countdown line from the data
// service's countdown answer: which stocks are listed, in which order, with
// which texts, and what a broken answer gives.
#include <gtest/gtest.h>

#include "riskboard/DelistCountdowns.h"

namespace kestrova {
namespace {

constexpr char kAnswer[] = R"({"day":"2026-12-11","days":20,"face_floor":1,"data":[
  {"code":"600001","name":"甲","board":"沪市主板","close":0.62,"value":180000000,"value_floor":500000000,
   "face_days":4,"value_days":19},
  {"code":"300002","name":"乙","board":"创业板","close":0.9,"value":650000000,"value_floor":300000000,
   "face_days":12,"value_days":0},
  {"code":"688003","name":"丙","board":"科创板","close":1.2,"value":null,"value_floor":300000000,
   "face_days":0,"value_days":2},
  {"code":"920004","name":"丁","board":"北交所","close":0.5,"value":100000000,"value_floor":300000000,
   "face_days":null,"value_days":null},
  {"code":"bad","name":"戊","board":"沪市主板","close":0.5,"value":1,"value_floor":500000000,
   "face_days":9,"value_days":9}]})";

TEST(DelistCountdownsTest, RowsListRunsLongestFirstAndBeijingMarkedLast) {
  DelistCountdowns countdowns = ReadDelistCountdowns(kAnswer);
  ASSERT_EQ(countdowns.stocks.size(), 4u) << "a row without a stock code is left out";

  EXPECT_EQ(DelistRiskRows(kFaceDelistKind, countdowns),
            (std::vector<RiskRow>{{"乙", "12/20", "0.90元", "+11.11%", "创业板", "300002"},
                                  {"甲", "4/20", "0.62元", "+61.29%", "沪市主板", "600001"},
                                  {"丁", "不计数", "0.50元", "+100.00%", "北交所", "920004"}}));
  EXPECT_EQ(DelistRiskRows(kValueDelistKind, countdowns),
            (std::vector<RiskRow>{{"甲", "19/20", "1.8亿", "+177.78%", "沪市主板", "600001"},
                                  {"丙", "2/20", "--", "--", "科创板", "688003"},
                                  {"丁", "不计数", "1亿", "+200.00%", "北交所", "920004"}}));
}

TEST(DelistCountdownsTest, RunsNotReadShowDashesWithTheirReason) {
  const DelistCountdowns countdowns = ReadDelistCountdowns(R"({"day":"2026-12-11","days":20,"face_floor":1,"data":[
    {"code":"600001","name":"甲","board":"沪市主板","close":0.62,"value":1.8e8,"value_floor":5e8,
     "face_days":4,"value_days":0,"unread":"K线未取到"},
    {"code":"000002","name":"乙","board":"深市主板","close":3.5,"value":9e8,"value_floor":5e8,
     "face_days":0,"value_days":0,"unread":"股本未取到"},
    {"code":"300003","name":"丙","board":"创业板","close":0.9,"value":2e8,"value_floor":3e8,
     "face_days":2,"value_days":2}]})");
  EXPECT_EQ(DelistRiskRows(kFaceDelistKind, countdowns),
            (std::vector<RiskRow>{{"丙", "2/20", "0.90元", "+11.11%", "创业板", "300003"},
                                  {"甲", "--(K线未取到)", "0.62元", "+61.29%", "沪市主板", "600001"}}));
  EXPECT_EQ(DelistRiskRows(kValueDelistKind, countdowns),
            (std::vector<RiskRow>{{"丙", "2/20", "2亿", "+50.00%", "创业板", "300003"},
                                  {"甲", "--(K线未取到)", "1.8亿", "+177.78%", "沪市主板", "600001"}}))
      << "乙 is far from both floors";
  EXPECT_EQ(FaceCountdownLine(countdowns, "600001"), "") << "no countdown from days not read";
  EXPECT_EQ(ValueDelistRule(20, 5e8, 3e8, 3e8),
            "连续20个交易日每日收盘总市值均低于5亿元（主板）或3亿元（创业板、科创板）或3亿元（仅发行B股）");
}

TEST(DelistCountdownsTest, TheDigestLineNamesTheFaceRunAndBrokenAnswersGiveNothing) {
  DelistCountdowns countdowns = ReadDelistCountdowns(kAnswer);
  EXPECT_EQ(FaceCountdownLine(countdowns, "300002"), "面值退市倒计时：已连续12个交易日收盘低于1元，还剩8个交易日");
  EXPECT_EQ(FaceCountdownLine(countdowns, "688003"), "") << "no face run";
  EXPECT_EQ(FaceCountdownLine(countdowns, "920004"), "") << "Beijing: no count";
  EXPECT_EQ(FaceCountdownLine(countdowns, "600999"), "") << "not listed";
  EXPECT_EQ(ValueCountdownLine(countdowns, "600001"), "市值退市倒计时：已连续19个交易日收盘总市值低于5亿元，还剩1个交易日");
  EXPECT_EQ(ValueCountdownLine(countdowns, "688003"), "市值退市倒计时：已连续2个交易日收盘总市值低于3亿元，还剩18个交易日");
  EXPECT_EQ(ValueCountdownLine(countdowns, "300002"), "") << "no value run";
  EXPECT_EQ(ValueCountdownLine(countdowns, "920004"), "") << "Beijing: no count";
  EXPECT_EQ(FaceDelistRule(20, 1), "连续20个交易日每日收盘价均低于1元");
  for (const char* body : {"", "not json", "{\"data\":null}", "[]"}) {
    EXPECT_TRUE(ReadDelistCountdowns(body).stocks.empty()) << body;
    EXPECT_TRUE(DelistRiskRows(kFaceDelistKind, ReadDelistCountdowns(body)).empty()) << body;
  }
}

}  // namespace
}  // namespace kestrova
