#pragma once
// One company's trading day read against the trading-class rules when its
// shares are not a single line of A shares: a company with A and B shares,
// a company with B shares only, and depositary receipts on STAR (689…).
// The table in CompanyDays.cpp puts each rule's wording beside its line.
#include <optional>

#include "rules/TradingRuns.h"

namespace kestrova::rules {

// What is known of one company on one day.
struct CompanyQuote {
  bool hasA = true;   // the company has A shares (or receipts) listed
  bool hasB = false;  // the company has B shares listed
  // The day's closes; none: that line did not trade (a whole-day suspension).
  std::optional<double> aClose;  // 元
  std::optional<double> bClose;  // in the B share's currency (沪B USD, 深B HKD)
  // 元 per unit of the B share's currency: the central parity (中间价) that
  // values the day, by the B board's rule (rules/BShareRates).
  std::optional<double> rate;
  // The day's share counts: all shares, and the B shares among them.
  std::optional<double> totalShares;
  double bShares = 0;
  // Receipts (689…): the close is compared per underlying share, close ×
  // receipts per share; 1 for a share.
  double receiptRatio = 1;
};

// The day as the runs count it: its face price (the higher of the lines'
// closes in 元, so that "both below" is "the higher below"), its total market
// value in 元, or a suspended day, or an unread one (a figure the day needs
// is missing: a B close on a day the A traded, the rate that values it).
DelistDay CompanyDay(const CompanyQuote& quote);

}  // namespace kestrova::rules
