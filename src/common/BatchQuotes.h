#pragma once
// Quotes of many stocks in one request: East Money's list of named stocks
// (`/api/qt/ulist.np/get?secids=…`), which answers in the board list's shape
// (`data.total`, `data.diff`) with the board list's field numbers. One
// request a round instead of one a stock is what keeps a watchlist within
// the quote family's budget.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Endpoints.h"
#include "common/ServiceRequest.h"

namespace kestrova {

// Codes asked in one request at most. No public record gives a limit of the
// named list; the board list, whose shape it shares, gives at most 100 rows
// a page, so no request asks for more rows than that.
inline constexpr std::size_t kBatchQuoteCodes = 100;

// Codes one ask of the program's public quote carries at most (its address
// stays far below any server's line limit); a longer list goes in several.
inline constexpr std::size_t kPublicQuoteCodesPerAsk = 2 * kBatchQuoteCodes;

// One request for `codes` (at most kBatchQuoteCodes; six-digit codes only,
// anything else is left out), decimal prices (fltt=2).
ServiceRequest BatchQuoteRequest(const Endpoints& endpoints, const std::vector<std::string>& codes);

// `codes` without repeats and without what is no stock code, cut into
// requests of at most kBatchQuoteCodes.
std::vector<std::vector<std::string>> BatchQuoteGroups(const std::vector<std::string>& codes);

// One stock of the answer; a "-" (or absent) value is none.
struct BatchQuote {
  std::string code;
  std::string name;
  std::optional<double> price;          // f2
  std::optional<double> changePercent;  // f3
  std::optional<double> change;         // f4
  std::optional<double> volumeLots;     // f5
  std::optional<double> amountYuan;     // f6
  std::optional<double> turnoverRate;   // f8
  std::optional<double> high;           // f15
  std::optional<double> low;            // f16
  std::optional<double> open;           // f17
  std::optional<double> previousClose;  // f18
};

// The stocks of an answer by the code they were asked for. A row is kept
// only when its market (f13) is the one QuoteSecId asks for that code, so a
// Shanghai index never fills a Shenzhen stock of the same digits. "diff" may
// be an array or an object keyed "0", "1", …; anything else gives nothing.
std::map<std::string, BatchQuote> ReadBatchQuotes(std::string_view body);

}  // namespace kestrova
