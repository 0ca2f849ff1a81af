// Which day's central parity values a B close, and the rate that comes of it.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "rules/BShareRates.h"

namespace kestrova::rules {
namespace {

TEST(BShareRatesTest, BothBBoardsUseLastWeeksLastTradingDay) {
  EXPECT_EQ(RateDayRuleOf(DelistBoard::ShanghaiB), RateDayRule::LastTradingDayOfLastWeek);
  EXPECT_EQ(RateDayRuleOf(DelistBoard::ShenzhenB), RateDayRule::LastTradingDayOfLastWeek);
  EXPECT_EQ(RateDayRuleOf(DelistBoard::ShanghaiMain), RateDayRule::TheDay);
}

TEST(BShareRatesTest, EachDayGetsTheRateOfItsRateDay) {
  struct Case {
    const char* label;
    std::string day;
    std::map<std::string, double> rates;
    std::set<std::string> tradingDays;  // the company's own trading days
    std::optional<std::string> rateDay;
    std::optional<double> rate;
    RateDayRule rule = RateDayRule::LastTradingDayOfLastWeek;
  };
  for (const Case& c : {
           Case{"a Monday uses the previous Friday's (宁通信B, 2024-05-20)", "2024-05-20",
                {{"2024-05-16", 0.9101}, {"2024-05-17", 0.91057}, {"2024-05-20", 0.9109}},
                {},
                "2024-05-17",
                0.91057},
           Case{"a Wednesday too (宁通信B, 2024-07-17)", "2024-07-17",
                {{"2024-07-12", 0.91339}, {"2024-07-15", 0.9140}, {"2024-07-16", 0.9141}, {"2024-07-17", 0.9142}},
                {"2024-07-15", "2024-07-16", "2024-07-17"},
                "2024-07-12",
                0.91339},
           Case{"a Friday uses the Friday before, not its own", "2024-05-17",
                {{"2024-05-10", 0.9050}, {"2024-05-16", 0.9101}, {"2024-05-17", 0.91057}},
                {},
                "2024-05-10",
                0.9050},
           Case{"the Friday before a holiday (清明 2025-04-04): the Thursday's", "2025-04-07",
                {{"2025-04-02", 7.1886}, {"2025-04-03", 7.1889}, {"2025-04-07", 7.1980}},
                {"2025-04-02", "2025-04-03", "2025-04-07"},
                "2025-04-03",
                7.1889},
           Case{"a make-up working Sunday's rate is no trading day's (2025-04-27)", "2025-04-28",
                {{"2025-04-25", 7.2066}, {"2025-04-27", 7.2098}, {"2025-04-28", 7.2014}},
                {},
                "2025-04-25",
                7.2066},
           Case{"after the Spring Festival's week without trading, the last day before it", "2024-02-19",
                {{"2024-02-08", 7.1063}, {"2024-02-18", 7.1077}, {"2024-02-19", 7.1031}},
                {"2024-02-08", "2024-02-19"},
                "2024-02-08",
                7.1063},
           Case{"the first day of the window: its week's rates alone do not value it", "2024-05-21",
                {{"2024-05-20", 0.9109}, {"2024-05-21", 0.9110}},
                {"2024-05-20", "2024-05-21"},
                std::nullopt,
                std::nullopt},
           Case{"a rate missing on the day the company traded is missing, not Thursday's", "2024-05-20",
                {{"2024-05-16", 0.9101}, {"2024-05-20", 0.9109}},
                {"2024-05-16", "2024-05-17", "2024-05-20"},
                "2024-05-17",
                std::nullopt},
           Case{"the day's own rate under that rule", "2024-05-20",
                {{"2024-05-17", 0.91057}, {"2024-05-20", 0.9109}},
                {},
                "2024-05-20",
                0.9109,
                RateDayRule::TheDay},
           Case{"not a day", "2024-13-01", {{"2024-05-17", 0.91057}}, {}, std::nullopt, std::nullopt},
       }) {
    EXPECT_EQ(RateDayFor(c.day, c.rates, c.tradingDays, c.rule), c.rateDay) << c.label;
    EXPECT_EQ(RateFor(c.day, c.rates, c.tradingDays, c.rule), c.rate) << c.label;
  }
}

}  // namespace
}  // namespace kestrova::rules
