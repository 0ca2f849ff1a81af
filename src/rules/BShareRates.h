#pragma once
// Which day's central parity (中间价) turns a B share's close into 元 for the
// trading-class tests (the face value and the market value), and that rate.
// The table in BShareRates.cpp quotes each exchange's wording beside its line.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "rules/Boards.h"

namespace kestrova::rules {

enum class RateDayRule {
  TheDay,                     // the day's own central parity
  LastTradingDayOfLastWeek,  // the central parity of the previous week's last trading day
};

// The rule a B board follows; TheDay for the boards without B shares.
RateDayRule RateDayRuleOf(DelistBoard board);

// The day whose central parity values `day` ("yyyy-MM-dd") under `rule`:
// `day` itself, or the latest exchange trading day before the Monday of
// `day`'s week (上周最后一个交易日; after a week without one, such as the
// Spring Festival's, the last trading day before it). The exchange's trading
// days are the weekdays of `tradingDays` (the days its lines traded) and of
// the rates: the interbank market also publishes on the make-up
// working weekends, when the exchanges are closed. None: no such day known.
std::optional<std::string> RateDayFor(std::string_view day, const std::map<std::string, double>& rates,
                                      const std::set<std::string>& tradingDays, RateDayRule rule);

// The central parity (元 per unit) that values `day`: the rate of the day
// RateDayFor names. None when that day has no rate: never a nearby day's.
std::optional<double> RateFor(std::string_view day, const std::map<std::string, double>& rates,
                              const std::set<std::string>& tradingDays, RateDayRule rule);

}  // namespace kestrova::rules
