#include "rules/CompanyDays.h"

#include <algorithm>

namespace kestrova::rules {

namespace {

DelistDay Unread() {
  DelistDay day;
  day.unread = true;
  return day;
}

}  // namespace

DelistDay CompanyDay(const CompanyQuote& q) {
  const bool aTraded = q.hasA && q.aClose && *q.aClose > 0;
  const bool bTraded = q.hasB && q.bClose && *q.bClose > 0;
  if (!aTraded && !bTraded) {
    return {};  // suspended for the whole day: neither counts nor breaks
  }
  if (!q.hasB) {
    // 仅发行A股股票的公司，连续20个交易日的每日股票收盘价均低于1元; 存托凭证
    // compares its close per underlying share (close × the conversion ratio).
    DelistDay day{*q.aClose * q.receiptRatio, std::nullopt};
    if (q.totalShares && *q.totalShares > 0) {
      day.valueYuan = *q.aClose * *q.totalShares;
    }
    return day;
  }
  if (!q.rate || !(*q.rate > 0)) {
    return Unread();  // a B close in 元 needs the rate that values the day
  }
  if (!q.hasA) {
    // 仅发行B股股票的公司，连续20个交易日的每日股票收盘价均低于1元; its value,
    // 连续20个交易日每日股票收盘总市值均低于3亿元, in 元 at the rate
    // that values the day (the previous week's last trading day's, BShareRates).
    const double closeYuan = *q.bClose * *q.rate;
    DelistDay day{closeYuan, std::nullopt};
    if (q.totalShares && *q.totalShares > 0) {
      day.valueYuan = closeYuan * *q.totalShares;
    }
    return day;
  }
  if (!aTraded || !bTraded) {
    return Unread();  // one line traded, the other's close of the day is not known
  }
  // 既发行A股股票又发行B股股票的公司，其A、B股股票连续20个交易日的每日收盘价
  // 同时均低于1元: the day counts only when both closes are below.
  const double bYuan = *q.bClose * *q.rate;
  DelistDay day{std::max(*q.aClose, bYuan), std::nullopt};
  // 收盘总市值: the A shares at the A close, the B shares at the B close in 元.
  if (q.totalShares && *q.totalShares > q.bShares) {
    day.valueYuan = *q.aClose * (*q.totalShares - q.bShares) + bYuan * q.bShares;
  }
  return day;
}

}  // namespace kestrova::rules
