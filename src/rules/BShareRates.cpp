#include "rules/BShareRates.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <iterator>

namespace kestrova::rules {

namespace {

struct RateRule {
  DelistBoard board;
  RateDayRule day;
};

// Both exchanges value a B close in 元 at the rate their composite index
// uses, the central parity of the previous week's last trading day, for the
// face-value test and the market-value test alike; the companies' notices
// say so in these words.
constexpr std::array<RateRule, 2> kRateRules{{
    // 沪B (USD): "按上证综指采用的上周最后一个交易日中国人民银行授权中国外汇
    // 交易中心公布的银行间外汇市场人民币汇率中间价……计算, 公司股票……收盘价
    // 为……美元/股, 折合人民币为……元/股" and "……收盘总市值为人民币……亿元".
    {DelistBoard::ShanghaiB, RateDayRule::LastTradingDayOfLastWeek},
    // 深B (HKD): "按深证综指采用的上周最后一个交易日外管局对外公布的汇率
    // 中间价……计算, 公司股票……收盘市值为人民币……亿元".
    {DelistBoard::ShenzhenB, RateDayRule::LastTradingDayOfLastWeek},
}};

// A "yyyy-MM-dd" day as a calendar day; none when it is not one.
std::optional<std::chrono::sys_days> ParseDay(std::string_view day) {
  int y = 0;
  unsigned m = 0;
  unsigned d = 0;
  auto field = [&day](std::size_t at, std::size_t length, auto& out) {
    const char* first = day.data() + at;
    auto [end, error] = std::from_chars(first, first + length, out);
    return error == std::errc() && end == first + length;
  };
  if (day.size() != 10 || day[4] != '-' || day[7] != '-' || !field(0, 4, y) || !field(5, 2, m) || !field(8, 2, d)) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
  return date.ok() ? std::optional(std::chrono::sys_days{date}) : std::nullopt;
}

// The Monday of the week of a "yyyy-MM-dd" day, in the same form.
std::optional<std::string> MondayOf(std::string_view day) {
  const std::optional<std::chrono::sys_days> days = ParseDay(day);
  if (!days) {
    return std::nullopt;
  }
  const unsigned fromMonday = std::chrono::weekday{*days}.iso_encoding() - 1;
  const std::chrono::year_month_day monday{*days - std::chrono::days{fromMonday}};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(monday.year()),
                static_cast<unsigned>(monday.month()), static_cast<unsigned>(monday.day()));
  return std::string(text);
}

bool IsWeekday(std::string_view day) {
  const std::optional<std::chrono::sys_days> days = ParseDay(day);
  return days && std::chrono::weekday{*days}.iso_encoding() <= 5;
}

}  // namespace

RateDayRule RateDayRuleOf(DelistBoard board) {
  for (const RateRule& rule : kRateRules) {
    if (rule.board == board) {
      return rule.day;
    }
  }
  return RateDayRule::TheDay;
}

std::optional<std::string> RateDayFor(std::string_view day, const std::map<std::string, double>& rates,
                                      const std::set<std::string>& tradingDays, RateDayRule rule) {
  if (rule == RateDayRule::TheDay) {
    return std::string(day);
  }
  const std::optional<std::string> monday = MondayOf(day);
  if (!monday) {
    return std::nullopt;
  }
  // The latest weekday before that Monday in either list of days.
  std::optional<std::string> last;
  auto consider = [&last](const std::string& known) {
    if (!last || known > *last) {
      last = known;
    }
  };
  for (auto it = tradingDays.lower_bound(*monday); it != tradingDays.begin();) {
    if (IsWeekday(*--it)) {
      consider(*it);
      break;
    }
  }
  for (auto it = rates.lower_bound(*monday); it != rates.begin();) {
    if (IsWeekday((--it)->first)) {
      consider(it->first);
      break;
    }
  }
  return last;
}

std::optional<double> RateFor(std::string_view day, const std::map<std::string, double>& rates,
                              const std::set<std::string>& tradingDays, RateDayRule rule) {
  const std::optional<std::string> rateDay = RateDayFor(day, rates, tradingDays, rule);
  if (!rateDay) {
    return std::nullopt;
  }
  auto rate = rates.find(*rateDay);
  return rate != rates.end() && rate->second > 0 ? std::optional(rate->second) : std::nullopt;
}

}  // namespace kestrova::rules
