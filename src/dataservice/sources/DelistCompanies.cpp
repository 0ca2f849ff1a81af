#include "dataservice/sources/DelistCompanies.h"

#include "dataservice/sources/DelistMarketData.h"
#include "rules/Boards.h"

namespace kestrova::dataservice {

using rules::CompanyQuote;
using rules::DelistDay;

BoardDay BoardDayOf(const BoardQuote& q, const std::string& tradingDay) {
  const bool quotedToday = q.quoteUnixSeconds && QuoteDay(*q.quoteUnixSeconds) == tradingDay;
  if (q.price && *q.price > 0) {
    return !q.quoteUnixSeconds || quotedToday ? BoardDay::Traded : BoardDay::Suspended;
  }
  return quotedToday ? BoardDay::NoPrice : BoardDay::Suspended;
}

Company Companies::Of(const BoardQuote& q, const std::string& tradingDay, const DelistSettings& settings) const {
  Company c;
  const bool isB = rules::IsBShare(rules::DelistBoardOf(q.code));
  const BoardQuote* b = nullptr;
  if (isB) {
    b = &q;
  } else if (auto found = bOfA.find(q.code); found != bOfA.end()) {
    b = found->second;
  }
  c.lines.hasA = !isB;
  c.lines.hasB = b != nullptr;
  if (auto ratio = settings.receiptRatios.find(q.code); ratio != settings.receiptRatios.end() && q.code.starts_with("689")) {
    c.lines.receiptRatio = ratio->second;
  }
  if (sharesFailed.contains(q.code)) {
    c.lines.shares.reset();
  } else if (auto history = shares.find(q.code); history != shares.end()) {
    c.lines.shares = history->second;
  } else {
    c.lines.shares = std::vector<ShareCount>();  // no rows: today's count stands
  }

  const BoardDay aDay = c.lines.hasA ? BoardDayOf(q, tradingDay) : BoardDay::Suspended;
  if (!c.lines.hasB) {
    // Today's count, for a rebuild the history has no rows for: the value
    // over the close it belongs to (the last one for a suspended stock).
    const std::optional<double> last = aDay == BoardDay::Traded ? q.price : q.previousClose;
    if (q.marketValueYuan && last && *last > 0) {
      c.todayShares = *q.marketValueYuan / *last;
    }
    if (aDay == BoardDay::NoPrice) {
      c.unread = kNoCloseToday;
    } else if (aDay == BoardDay::Traded) {
      c.today = DelistDay{*q.price * c.lines.receiptRatio, q.marketValueYuan};
    }
    return c;
  }

  c.bCode = b->code;
  c.lines.rates = b->code.starts_with("900") ? usd : hkd;
  c.lines.rateRule = rules::RateDayRuleOf(rules::DelistBoardOf(b->code));
  c.lines.marketDays = marketDays;
  const BoardDay bDay = BoardDayOf(*b, tradingDay);
  if (aDay == BoardDay::NoPrice || bDay == BoardDay::NoPrice) {
    c.unread = kNoCloseToday;
    return c;
  }
  if (aDay == BoardDay::Suspended && bDay == BoardDay::Suspended) {
    return c;  // the whole company suspended for the day
  }
  CompanyQuote cq;
  cq.hasA = c.lines.hasA;
  cq.hasB = true;
  // A line suspended while the other trades keeps its last close.
  auto close = [](const BoardQuote& line, BoardDay day) {
    return day == BoardDay::Traded ? line.price : line.previousClose ? line.previousClose : line.price;
  };
  cq.aClose = cq.hasA ? close(q, aDay) : std::nullopt;
  cq.bClose = close(*b, bDay);
  if (!c.lines.rates) {
    c.unread = kRateMissing;
    return c;
  }
  cq.rate = rules::RateFor(tradingDay, *c.lines.rates, c.lines.marketDays, c.lines.rateRule);
  if (!cq.rate) {
    c.unread = kRateMissing;
    return c;
  }
  std::optional<ShareCount> count = c.lines.shares ? SharesOn(*c.lines.shares, tradingDay) : std::nullopt;
  if (!count) {
    c.unread = kSharesMissing;  // the B shares' part of the value needs the company's counts
    return c;
  }
  cq.totalShares = count->total;
  cq.bShares = count->bShares;
  c.todayShares = count->total;
  c.today = rules::CompanyDay(cq);
  if (c.today.unread) {
    c.unread = kBCloseMissing;
  }
  return c;
}

}  // namespace kestrova::dataservice
