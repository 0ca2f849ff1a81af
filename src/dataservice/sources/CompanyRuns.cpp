#include "dataservice/sources/CompanyRuns.h"

#include <set>

namespace kestrova::dataservice {

using rules::CompanyDay;
using rules::CompanyQuote;
using rules::DelistDay;

namespace {

// A line's close on each day it has a line, up to `last`.
std::map<std::string, std::optional<double>> ByDay(const std::vector<KlineClose>& klines, const std::string& last) {
  std::map<std::string, std::optional<double>> days;
  for (const KlineClose& k : klines) {
    if (k.day <= last) {
      days[k.day] = k.close;
    }
  }
  return days;
}

}  // namespace

RebuiltRuns RebuildCompanyRuns(const CompanyLines& lines, const std::string& tradingDay, const DelistDay& today,
                               std::optional<double> todayShares, double valueFloorYuan,
                               const DelistSettings& settings) {
  RebuiltRuns result;
  auto unread = [&result](const char* reason) {
    result.runs.unread = true;
    result.unread = reason;
    return result;
  };
  if ((lines.hasA && !lines.aKlines) || (lines.hasB && !lines.bKlines)) {
    return unread(kKlinesMissing);
  }
  if (lines.hasB && !lines.rates) {
    return unread(kRateMissing);
  }
  if (!lines.shares) {
    return unread(kSharesMissing);
  }
  const auto a = lines.hasA ? ByDay(*lines.aKlines, tradingDay) : std::map<std::string, std::optional<double>>();
  const auto b = lines.hasB ? ByDay(*lines.bKlines, tradingDay) : std::map<std::string, std::optional<double>>();
  std::set<std::string> days;
  for (const auto& [day, close] : a) {
    days.insert(day);
  }
  for (const auto& [day, close] : b) {
    days.insert(day);
  }
  // The trading days a B close's rate is looked for among: the pass's and
  // the company's own, so that a rate missing on a day the company traded
  // is missing, not replaced by the day before's.
  std::set<std::string> tradingDays = lines.marketDays;
  tradingDays.insert(days.begin(), days.end());
  std::vector<DelistDay> sequence;
  std::optional<double> lastA;
  std::optional<double> lastB;
  for (const std::string& day : days) {
    const auto aLine = a.find(day);
    const auto bLine = b.find(day);
    // A line without a close is a day the stock traded without a price we
    // know: not a suspension (a suspended day has no line).
    if ((aLine != a.end() && !aLine->second) || (bLine != b.end() && !bLine->second)) {
      return unread(kKlineWithoutClose);
    }
    CompanyQuote q;
    q.hasA = lines.hasA;
    q.hasB = lines.hasB;
    q.receiptRatio = lines.receiptRatio;
    q.aClose = aLine != a.end() ? aLine->second : std::nullopt;
    q.bClose = bLine != b.end() ? bLine->second : std::nullopt;
    // One line suspended for the day while the other trades: the suspended
    // line's last close stands, as it does on the board.
    if (q.hasA && q.hasB && (q.aClose || q.bClose)) {
      q.aClose = q.aClose ? q.aClose : lastA;
      q.bClose = q.bClose ? q.bClose : lastB;
      if (!q.aClose || !q.bClose) {
        return unread(kBCloseMissing);
      }
    }
    lastA = aLine != a.end() ? aLine->second : lastA;
    lastB = bLine != b.end() ? bLine->second : lastB;
    if (lines.hasB) {
      q.rate = rules::RateFor(day, *lines.rates, tradingDays, lines.rateRule);
      if (!q.rate) {
        return unread(kRateMissing);
      }
    }
    if (!lines.shares->empty()) {
      std::optional<ShareCount> count = SharesOn(*lines.shares, day);
      if (!count) {
        return unread(kSharesMissing);  // a day before the oldest change the history holds
      }
      q.totalShares = count->total;
      q.bShares = count->bShares;
    } else {
      q.totalShares = todayShares;
    }
    sequence.push_back(CompanyDay(q));
  }
  if ((today.close || today.unread) && (days.empty() || *days.rbegin() < tradingDay)) {
    sequence.push_back(today);
  }
  result.runs = rules::CountRuns(sequence, valueFloorYuan, settings);
  if (result.runs.unread) {
    result.unread = kNoCloseToday;
  }
  return result;
}

}  // namespace kestrova::dataservice
