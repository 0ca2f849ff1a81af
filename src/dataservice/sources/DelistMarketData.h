#pragma once
// What the delisting countdowns read from the quote hosts: the whole A-share
// market's board list, page by page (close, total market value, previous
// close, last quote time), B shares included, and the last day K-lines of
// one stock, as they traded (unadjusted: the face-value rule reads the real
// close).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Endpoints.h"
#include "common/MarketTime.h"
#include "common/ServiceRequest.h"

namespace kestrova::dataservice {

#include "common/DelistSettings.h"

// Trading days of K-lines a rebuild reads: the rule's days and ten more, so
// that a run that has reached them is seen whole, at least 30.
int DelistKlineDays(const DelistSettings& settings);
// The market's board is about 5,500 stocks, 56 pages of 100; room to grow.
inline constexpr int kMaxMarketPages = 120;

// Page `pageIndex` (from 1) of the Shanghai, Shenzhen and Beijing A-share
// board and the two B-share boards, ordered by code so that pages do not
// shift while they are read.
ServiceRequest MarketBoardRequest(const Endpoints& endpoints, int pageIndex);
// The last `days` day K-lines of one stock, unadjusted.
ServiceRequest DelistKlineRequest(const Endpoints& endpoints, std::string_view stockCode, int days);

struct KlineClose {
  std::string day;  // "yyyy-MM-dd"
  // None: the line is there without a positive close. A day the stock was
  // suspended for has no line at all; a line without a price is not a
  // suspension, and the runs through it are not known.
  std::optional<double> close;
};
// The days of a K-line answer, oldest first ("date,open,close,…", close
// third); a line without a date is left out. `read` false (and nothing) for
// anything but a K-line answer.
std::vector<KlineClose> ReadKlineCloses(std::string_view body, bool& read);

// The Beijing date ("yyyy-MM-dd") of a quote time in Unix seconds.
std::string QuoteDay(long long unixSeconds);

}  // namespace kestrova::dataservice
