#pragma once
// A company's runs rebuilt from its day K-lines: its A line, its B line,
// the central parity that values the B close and the day's share count from
// the share-capital history, each day read by the rules (rules/CompanyDays).
// A figure that did not come makes the runs not known, with the reason; it
// never counts as a day below or above a floor.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/DelistSettings.h"
#include "dataservice/sources/DelistCompanyData.h"
#include "dataservice/sources/DelistMarketData.h"
#include "rules/BShareRates.h"
#include "rules/CompanyDays.h"
#include "rules/TradingRuns.h"

namespace kestrova::dataservice {

// Why a company's runs are not known; shown beside "--".
inline constexpr char kKlinesMissing[] = "K线未取到";
inline constexpr char kKlineWithoutClose[] = "K线缺收盘价";
inline constexpr char kRateMissing[] = "汇率未取到";
inline constexpr char kSharesMissing[] = "股本未取到";
inline constexpr char kBCloseMissing[] = "B股收盘价缺失";
inline constexpr char kNoCloseToday[] = "当日无收盘价";

struct CompanyLines {
  bool hasA = true;
  bool hasB = false;
  // Oldest first, as read (a suspended day has no line). None: the request
  // failed.
  std::optional<std::vector<KlineClose>> aKlines;
  std::optional<std::vector<KlineClose>> bKlines;
  // Day -> 元 per unit of the B share's currency (the central parity
  // published that day); none: not read. Which day's rate values a close is
  // the B board's rule (rules/BShareRates).
  std::optional<std::map<std::string, double>> rates;
  rules::RateDayRule rateRule = rules::RateDayRule::TheDay;
  // The exchange's trading days the pass knows besides the company's own
  // lines (the days of both currencies' rates).
  std::set<std::string> marketDays;
  // Newest first; none: not read; empty: the data center has no rows, the
  // count of the day is then today's (value / close).
  std::optional<std::vector<ShareCount>> shares;
  double receiptRatio = 1;
};

struct RebuiltRuns {
  rules::DelistRuns runs;
  std::string unread;  // the reason the runs are not known; "" when they are
};

// The runs up to `tradingDay`; `today` is the day as the board shows it,
// counted when the K-lines do not hold it yet. `todayShares` stands for the
// share count when the history has no rows.
RebuiltRuns RebuildCompanyRuns(const CompanyLines& lines, const std::string& tradingDay, const rules::DelistDay& today,
                               std::optional<double> todayShares, double valueFloorYuan,
                               const DelistSettings& settings);

}  // namespace kestrova::dataservice
