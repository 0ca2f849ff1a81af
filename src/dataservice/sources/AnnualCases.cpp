#include "dataservice/sources/AnnualCases.h"

#include <algorithm>
#include <regex>

#include "common/TextHelpers.h"
#include "dataservice/sources/AnnouncementSource.h"
#include "dataservice/sources/AnnualReportAnswers.h"
#include "dataservice/store/DataStore.h"

namespace kestrova::dataservice {

using rules::AuditOpinion;
using rules::Figure;
using rules::FigureSource;
using rules::TreatmentReason;

namespace {

enum class ForecastSlot { None, TotalProfit, NetProfit, NetProfitDeducted, RevenueDeducted, NetAssets };

// The rule's input an indicator is, by its name (the codes are not
// documented beyond net profit and revenue).
ForecastSlot SlotOf(const std::string& name) {
  if (Contains(name, "营业收入")) {
    return Contains(name, "扣除") ? ForecastSlot::RevenueDeducted : ForecastSlot::None;
  }
  if (ContainsAny(name, {"扣除非经常性损益", "扣非"})) {
    return ForecastSlot::NetProfitDeducted;
  }
  if (Contains(name, "利润总额")) {
    return ForecastSlot::TotalProfit;
  }
  if (Contains(name, "净资产")) {
    return ForecastSlot::NetAssets;
  }
  return Contains(name, "净利润") ? ForecastSlot::NetProfit : ForecastSlot::None;
}

Figure& FigureOf(rules::AnnualCase& c, ForecastSlot slot, Figure& none) {
  switch (slot) {
    case ForecastSlot::TotalProfit:
      return c.totalProfit;
    case ForecastSlot::NetProfit:
      return c.netProfit;
    case ForecastSlot::NetProfitDeducted:
      return c.netProfitDeducted;
    case ForecastSlot::RevenueDeducted:
      return c.revenueDeducted;
    case ForecastSlot::NetAssets:
      return c.netAssets;
    case ForecastSlot::None:
      break;
  }
  return none;
}

// The audit opinion named in a sheet's OPINION_TYPE.
AuditOpinion OpinionOfType(const std::string& type) {
  if (Contains(type, "无法表示")) {
    return AuditOpinion::Disclaimer;
  }
  if (Contains(type, "否定")) {
    return AuditOpinion::Adverse;
  }
  if (Contains(type, "无保留")) {
    return AuditOpinion::Standard;
  }
  return Contains(type, "保留") ? AuditOpinion::Qualified : AuditOpinion::Unknown;
}

const char* OpinionName(AuditOpinion opinion) {
  switch (opinion) {
    case AuditOpinion::Standard:
      return "无保留意见";
    case AuditOpinion::Qualified:
      return "保留意见";
    case AuditOpinion::Disclaimer:
      return "无法表示意见";
    case AuditOpinion::Adverse:
      return "否定意见";
    case AuditOpinion::NonStandard:
      return "非标准意见";
    case AuditOpinion::Unknown:
      break;
  }
  return "";
}

}  // namespace

Figure RevenueDeductedOfText(const std::string& content) {
  std::size_t at = std::string::npos;
  for (const char* lead : {"扣除后营业收入", "后的营业收入", "扣除后的营业收入"}) {
    at = std::min(at, content.find(lead));
  }
  if (at == std::string::npos) {
    return {};
  }
  std::string rest = content.substr(at);
  rest = rest.substr(0, std::min(rest.find("。"), rest.find("；")));
  static const std::regex kAmount("(-?[0-9][0-9,]*(?:\\.[0-9]+)?)\\s*(亿元|万元|元)");
  std::vector<double> amounts;
  for (auto it = std::sregex_iterator(rest.begin(), rest.end(), kAmount);
       it != std::sregex_iterator() && amounts.size() < 2; ++it) {
    const double scale = (*it)[2] == "亿元" ? 1e8 : (*it)[2] == "万元" ? 1e4 : 1;
    amounts.push_back(LeadingNumber(ReplaceAll((*it)[1].str(), ",", "")) * scale);
  }
  if (amounts.empty()) {
    return {};
  }
  return Figure::Range(amounts.front(), amounts.back(), FigureSource::Forecast);
}

AuditOpinion OpinionOfTitles(const std::vector<ListedAnnouncement>& newestFirst, int year) {
  const std::string yearText = std::to_string(year) + "年";
  for (const ListedAnnouncement& a : newestFirst) {
    const std::string& t = a.title;
    // The year's own opinion, not an internal-control one, not a warning
    // that it may come.
    if (!Contains(t, yearText) || ContainsAny(t, {"内部控制", "内控", "可能"})) {
      continue;
    }
    if (Contains(t, "无法表示意见")) {
      return AuditOpinion::Disclaimer;
    }
    if (Contains(t, "否定意见")) {
      return AuditOpinion::Adverse;
    }
    if (Contains(ReplaceAll(t, "无保留意见", ""), "保留意见")) {
      return AuditOpinion::Qualified;
    }
    if (Contains(t, "非标准") && Contains(t, "审计意见")) {
      return AuditOpinion::NonStandard;
    }
  }
  return AuditOpinion::Unknown;
}

TreatmentReason TreatmentReasonOf(const std::string& stReasons) {
  if (ContainsAny(stReasons, {"净资产为负", "营收与利润不达标", "审计意见"})) {
    return TreatmentReason::Financial;
  }
  // 规范类 and 重大违法 reasons of a delisting-risk warning; the reasons of
  // other-risk warnings (资金占用, 担保, …) say nothing of the *ST.
  if (ContainsAny(stReasons, {"未按期披露定期报告", "重整", "重大违法", "信息披露违法"})) {
    return TreatmentReason::OtherOnly;
  }
  return TreatmentReason::Unknown;
}

std::string StarStSince(const std::string& stTime) {
  const std::vector<std::string> parts = SplitNonEmpty(stTime, "|");
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i + 1] == "*ST" && parts[i].size() >= 10) {
      return parts[i].substr(0, 10);
    }
  }
  return {};
}

AnnualSeasonRow AnnualSeasonRowOf(const StockRow& stock, const AppointmentRecord* appointment,
                                  const std::vector<ForecastRecord>* forecast, const ExpressRecord* express,
                                  const AnnualFiguresRecord* figures, const std::vector<ListedAnnouncement>& titles,
                                  int year, const std::string& today, const std::set<std::string>& riskLists) {
  AnnualSeasonRow row;
  row.code = stock.stockid;
  row.name = stock.name;
  const bool starSt = Contains(stock.name, "*ST");
  row.category = starSt ? "*ST" : Contains(stock.name, "ST") ? "ST" : "";
  rules::AnnualCase& c = row.input;
  c.code = stock.stockid;
  c.starSt = starSt;
  c.reason = TreatmentReasonOf(stock.stJian);
  // The cell decides when it can; else East Money's delisting-risk lists:
  // on a financial list the financial tests apply, on other lists only the
  // stock is under *ST for other reasons.
  std::string otherList;
  if (c.reason == rules::TreatmentReason::Unknown &&
      std::none_of(riskLists.begin(), riskLists.end(), [](const std::string& l) { return FinancialRiskList(l); })) {
    for (const RiskListName& list : kSeasonRiskLists) {
      if (otherList.empty() && riskLists.contains(list.code)) {
        otherList = list.name;
      }
    }
    if (!otherList.empty()) {
      c.reason = rules::TreatmentReason::OtherOnly;
    }
  }
  c.treatedSince = StarStSince(stock.stTime);
  c.reportYear = year;
  c.today = today;
  if (appointment) {
    row.appointment = *appointment;
    c.firstAppointed = appointment->firstAppointed;
    c.appointed = appointment->appointed;
    c.published = appointment->published;
  }
  if (forecast && !forecast->empty()) {
    row.forecastNotice = forecast->front().noticeDate;
    Figure none;
    for (const ForecastRecord& f : *forecast) {
      if (row.predictType.empty() || SlotOf(f.indicator) == ForecastSlot::NetProfit) {
        row.predictType = f.predictType;
      }
      Figure& figure = FigureOf(c, SlotOf(f.indicator), none);
      if (f.low && f.high) {
        figure = Figure::Range(*f.low, *f.high, FigureSource::Forecast);
      } else if (f.low || f.high) {
        figure = Figure::Point(f.low ? *f.low : *f.high, FigureSource::Forecast);
      }
    }
    // A *ST company must forecast it; some give it only in the notice's text.
    for (const ForecastRecord& f : *forecast) {
      if (!c.revenueDeducted.Known()) {
        c.revenueDeducted = RevenueDeductedOfText(f.content);
      }
    }
  }
  if (express) {
    row.report = "快报 " + express->noticeDate;
    if (express->netProfit) {
      c.netProfit = Figure::Point(*express->netProfit, FigureSource::Express);
    }
  }
  const bool annualOut = !c.published.empty() && stock.finReport == std::to_string(year) + "年报";
  if (!c.published.empty()) {
    row.report = "年报 " + c.published;
  }
  if (annualOut && stock.netProfit) {
    c.netProfit = Figure::Point(*stock.netProfit * 1e8, FigureSource::Annual);
  }
  // The annual report's own figures replace the forecast's and the express
  // report's where it gives them; total profit and the revenue after
  // deductions are not among them and stay as forecast. Stored only for the
  // year's report date, so only once it is out.
  if (figures) {
    const auto take = [](Figure& figure, const std::optional<double>& yuan) {
      if (yuan) {
        figure = Figure::Point(*yuan, FigureSource::Annual);
      }
    };
    take(c.netProfit, figures->netProfit);
    take(c.netProfitDeducted, figures->netProfitDeducted);
    take(c.revenue, figures->revenue);
    take(c.netAssets, figures->netAssets);
  }
  // Net assets: the forecast's when it gives them, else the latest sheet's
  // as a hint (said so in the reason).
  if (!c.netAssets.Known() && stock.netAsset) {
    c.netAssets = Figure::Point(*stock.netAsset * 1e8, FigureSource::Periodic);
  }
  c.opinion = OpinionOfTitles(titles, year);
  if (c.opinion == AuditOpinion::Unknown && annualOut) {
    c.opinion = OpinionOfType(stock.opinion);  // the newest audited sheet is the year's
  }
  row.opinion = OpinionName(c.opinion);
  row.verdict = rules::JudgeAnnual(c);
  if (row.verdict.kind == rules::AnnualVerdictKind::NonFinancial && !otherList.empty()) {
    row.verdict.reason += "（东方财富退市风险：" + otherList + "）";
  }
  return row;
}

std::vector<AnnualSeasonRow> AnnualSeasonRows(const DataStore& store, MarketTime now) {
  const std::string today = BeijingDay(now);
  const int year = rules::AwaitedReportYear(today);
  const std::string period = AnnualPeriod(year);
  const auto appointments = store.AppointmentsOf(period);
  const auto forecasts = store.ForecastsOf(period);
  const auto express = store.ExpressReportsOf(period);
  const auto figures = store.AnnualFiguresOf(period);
  const auto riskLists = store.RiskLists();
  std::vector<AnnualSeasonRow> rows;
  for (const StockRow& stock : store.Rows()) {
    auto a = appointments.find(stock.stockid);
    auto f = forecasts.find(stock.stockid);
    auto e = express.find(stock.stockid);
    auto g = figures.find(stock.stockid);
    auto l = riskLists.find(stock.stockid);
    rows.push_back(AnnualSeasonRowOf(stock, a == appointments.end() ? nullptr : &a->second,
                                     f == forecasts.end() ? nullptr : &f->second,
                                     e == express.end() ? nullptr : &e->second,
                                     g == figures.end() ? nullptr : &g->second, store.AnnouncementsOf(stock.stockid),
                                     year, today, l == riskLists.end() ? std::set<std::string>() : l->second));
  }
  std::stable_sort(rows.begin(), rows.end(), [](const AnnualSeasonRow& a, const AnnualSeasonRow& b) {
    const std::string& x = a.appointment.appointed;
    const std::string& y = b.appointment.appointed;
    return x.empty() != y.empty() ? !x.empty() : x < y;
  });
  return rows;
}

}  // namespace kestrova::dataservice
