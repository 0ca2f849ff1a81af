#pragma once
// Reading the answers that price polling and the moving averages rely on,
// and the alert rule over a row's three alert prices. Pure functions: the
// requests and the rows are elsewhere.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/BatchQuotes.h"

namespace kestrova {

// A quote as the row shows it: texts without trailing zeros.
struct WatchQuote {
  double price = 0;
  std::string priceText;
  std::string changeText;    // per cent, without "%"
  std::string turnoverText;  // 100 million yuan
};

// A number as JSON and cells give it: "12.43", "-0.66", "3.8e8"; "-" (East
// Money's missing value), "" and anything else read as 0.
double NumberOfText(std::string_view text);

// The program's public quote answer: "[20].value" price, "[22].value" change,
// "[25].value" turnover in yuan (shown to 4 decimals, no unit). None when the
// price is not above zero or the answer does not parse.
std::optional<WatchQuote> ReadPublicQuote(std::string_view body);
// The program's public quotes of many stocks in one answer: an object whose
// members, keyed by code, are each one public quote answer. Codes without a
// usable quote are left out.
std::map<std::string, WatchQuote> ReadPublicQuotes(std::string_view body);
// One stock of East Money's batched quote (decimal prices): price f2, change
// f3, turnover f6 (shown to 2 decimals with "亿"). None without a price above
// zero.
std::optional<WatchQuote> FallbackWatchQuote(const BatchQuote& quote);

struct MovingAverageSet {
  double ma5 = 0;
  double ma20 = 0;
  double ma30 = 0;
  double ma60 = 0;
  double least = 0;
  bool complete = false;  // none of the four is zero
};

// The averages of the day closes in a K-line answer ("data.klines", each day
// "date,open,close,..."), oldest first.
MovingAverageSet MovingAveragesOfKlines(std::string_view body);
std::string MovingAverageText(const MovingAverageSet& averages);
inline constexpr std::string_view kNoMovingAverages = "该股票暂无MA均线";

// 0 for no alert, else 3, 2 or 1: the lowest alert price the price has
// fallen to. No alert at all without a third alert price.
int AlertLevel(double price, double alert1, double alert2, double alert3);
std::string AlertText(int level, std::string_view name, double price, double alertPrice, std::string_view remark);

// "到提醒价需下跌:" and the distance to the first alert price in per cent;
// empty without a usable alert price.
std::string DistanceText(std::string_view latestPrice, std::string_view alertPrice);

}  // namespace kestrova
