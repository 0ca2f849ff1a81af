#pragma once
// The companies behind the board's quotes, as one countdown pass reads
// them: which B share belongs to which A share, the central parities of the
// pass's window and the share-capital histories it needs; and from those a
// company's day as the board shows it.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/DelistSettings.h"
#include "dataservice/sources/CompanyRuns.h"
#include "dataservice/store/StockRow.h"

namespace kestrova::dataservice {

struct Company {
  rules::DelistDay today;  // the board's day as the rules read it
  std::optional<double> todayShares;
  CompanyLines lines;  // what the company has and what was read of it (the K-lines are the caller's)
  std::string bCode;   // its B share, when it has one
  std::string unread;  // why its day cannot be read today; "" when it can
};

struct Companies {
  std::set<std::string> countedUnderA;              // B shares of a company whose A share is on the board
  std::map<std::string, const BoardQuote*> bOfA;    // A code -> its company's B share
  std::optional<std::map<std::string, double>> usd;  // day -> 元 per USD (沪B)
  std::optional<std::map<std::string, double>> hkd;  // day -> 元 per HKD (深B)
  std::set<std::string> marketDays;                  // the days of either currency's rates
  ShareHistory shares;
  std::set<std::string> sharesAsked;
  std::set<std::string> sharesFailed;

  Company Of(const BoardQuote& quote, const std::string& tradingDay, const DelistSettings& settings) const;
};

// How a board row stands on the trading day: it traded; it was suspended
// for the whole day (no price, or a price from an older quote); or it has a
// quote of the day without a price, which is no suspension.
enum class BoardDay { Traded, Suspended, NoPrice };
BoardDay BoardDayOf(const BoardQuote& quote, const std::string& tradingDay);

}  // namespace kestrova::dataservice
