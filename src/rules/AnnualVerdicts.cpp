#include "rules/AnnualVerdicts.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

namespace kestrova::rules {

namespace {

enum class FinancialBoard { Main, ChiNext, Star };

// Which thresholds a company is judged by: those of the rules it was put
// under *ST by.
enum class RuleEra { BeforeRevision, Current };

struct FinancialRule {
  FinancialBoard board;
  RuleEra era;
  const char* boardName;
  double revenueFloorYuan;
  // The current rules take the least of total profit, net profit and net
  // profit after non-recurring items; the earlier ones the lower of net
  // profit before and after non-recurring items.
  bool totalProfitCounts;
};

// One line per board and era; the rule's wording beside it.
constexpr std::array<FinancialRule, 6> kFinancialRules{{
    // 沪深主板（2024年4月修订）: 最近一个会计年度经审计的利润总额、净利润、扣除
    // 非经常性损益后的净利润三者孰低者为负值，且扣除与主营业务无关的业务收入和
    // 不具备商业实质的收入后的营业收入低于3亿元。
    {FinancialBoard::Main, RuleEra::Current, "主板", 3e8, true},
    // 沪深主板（修订前）: 最近一个会计年度经审计的净利润为负值且营业收入低于
    // 1亿元（净利润以扣除非经常性损益前后孰低者为准；营业收入为扣除后的）。
    {FinancialBoard::Main, RuleEra::BeforeRevision, "主板", 1e8, false},
    // 创业板（2024年修订）: 利润总额、净利润、扣除非经常性损益后的净利润三者
    // 孰低为负值，且扣除后的营业收入低于1亿元。
    {FinancialBoard::ChiNext, RuleEra::Current, "创业板", 1e8, true},
    // 创业板（修订前）: 净利润为负值且营业收入低于1亿元（净利润以扣除非经常性
    // 损益前后孰低者为准）。
    {FinancialBoard::ChiNext, RuleEra::BeforeRevision, "创业板", 1e8, false},
    // 科创板（2024年4月修订）: 最近一个会计年度经审计的利润总额、净利润或者
    // 扣除非经常性损益后的净利润孰低者为负值且营业收入低于1亿元。
    {FinancialBoard::Star, RuleEra::Current, "科创板", 1e8, true},
    // 科创板（修订前）: 扣除非经常性损益之前或者之后的净利润为负值，且营业收入
    // 低于1亿元。
    {FinancialBoard::Star, RuleEra::BeforeRevision, "科创板", 1e8, false},
}};

// A treatment that began before this day was imposed on the accounts of
// 2023 or earlier, under the rules before the revision (the revised
// financial thresholds apply from the 2024 annual reports on; a company put
// under *ST before is lifted or ended by the rules it was put under).
constexpr std::string_view kCurrentRulesFrom = "2025-01-01";

// The annual report's legal deadline, month and day of the year after.
constexpr std::string_view kDeadlineMonthDay = "-04-30";
// From this day on, a report not out yet may miss the deadline.
constexpr std::string_view kLateWarningMonthDay = "-04-28";

// The other lines that end the listing in the first year under *ST, which
// no public figure tells: shown as inputs.
constexpr std::array<const char*, 3> kUnknownEndingLines{{
    // 半数以上董事无法保证年度报告真实、准确、完整（且未在法定期限内改正）
    "半数以上董事能否保证年报真实、准确、完整：依公告",
    // 虽符合撤销条件，但未在规定期限内（年报披露后5个交易日内）申请撤销退市风险警示
    "年报披露后是否按期申请撤销：依公告",
    // 撤销退市风险警示申请未被交易所同意
    "撤销申请是否获交易所同意：依公告",
}};

// 否定 / 无法表示 / 保留: the audit opinions that end the listing in the
// first year under *ST (财务会计报告被出具保留意见、无法表示意见或者否定意见
// 的审计报告).
const char* EndingOpinionName(AuditOpinion opinion) {
  switch (opinion) {
    case AuditOpinion::Qualified:
      return "保留意见";
    case AuditOpinion::Disclaimer:
      return "无法表示意见";
    case AuditOpinion::Adverse:
      return "否定意见";
    case AuditOpinion::Unknown:
    case AuditOpinion::Standard:
    case AuditOpinion::NonStandard:
      break;
  }
  return nullptr;
}

std::optional<FinancialBoard> FinancialBoardOf(std::string_view code) {
  if (code.size() != 6) {
    return std::nullopt;
  }
  if (code.starts_with("60") || code.starts_with("00")) {
    return FinancialBoard::Main;
  }
  if (code.starts_with("30")) {
    return FinancialBoard::ChiNext;
  }
  if (code.starts_with("68")) {
    return FinancialBoard::Star;
  }
  return std::nullopt;
}

const FinancialRule& FinancialRuleOf(FinancialBoard board, RuleEra era) {
  for (const FinancialRule& rule : kFinancialRules) {
    if (rule.board == board && rule.era == era) {
      return rule;
    }
  }
  return kFinancialRules.front();
}

enum class Holds { Yes, No, Unknown };

struct Test {
  Holds holds = Holds::Unknown;
  std::string line;
};

const char* SourceName(FigureSource source) {
  switch (source) {
    case FigureSource::Annual:
      return "年报";
    case FigureSource::Express:
      return "快报";
    case FigureSource::Forecast:
      return "预告";
    case FigureSource::Periodic:
      return "最近定期报告";
    case FigureSource::None:
      break;
  }
  return "";
}

std::string Yi(double yuan) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", yuan / 1e8);
  std::string s = text;
  return s == "-0.00" ? "0.00" : s;
}

std::string Named(const char* name, const Figure& f) {
  return std::string(SourceName(f.source)) + name + " " + YiText(f);
}

// Whether a figure is below `floor`: yes when its whole range is, no when
// none of it is, unknown when it straddles the floor or is not known.
Holds Below(const Figure& f, double floor) {
  if (!f.Known()) {
    return Holds::Unknown;
  }
  if (*f.high < floor) {
    return Holds::Yes;
  }
  if (*f.low >= floor) {
    return Holds::No;
  }
  return Holds::Unknown;
}

std::string FloorText(double floorYuan) {
  char text[16];
  std::snprintf(text, sizeof text, "%g亿", floorYuan / 1e8);
  return text;
}

// The profit half of the test: the least of the figures the rule counts is
// negative.
Test ProfitNegative(const AnnualCase& c, const FinancialRule& rule) {
  struct Part {
    const char* name;
    const Figure* figure;
  };
  std::vector<Part> figures;
  if (rule.totalProfitCounts) {
    figures.push_back({"利润总额", &c.totalProfit});
  }
  figures.push_back({"净利润", &c.netProfit});
  figures.push_back({"扣非净利润", &c.netProfitDeducted});
  // One figure wholly negative settles it.
  for (const Part& n : figures) {
    if (Below(*n.figure, 0) == Holds::Yes) {
      return {Holds::Yes, Named(n.name, *n.figure) + " < 0"};
    }
  }
  std::string missing;
  std::string straddling;
  const Part* least = nullptr;
  for (const Part& n : figures) {
    if (!n.figure->Known()) {
      missing += std::string(missing.empty() ? "" : "、") + n.name;
    } else if (Below(*n.figure, 0) == Holds::Unknown) {
      straddling += std::string(straddling.empty() ? "" : "；") + Named(n.name, *n.figure);
    } else if (!least || *n.figure->low < *least->figure->low) {
      least = &n;
    }
  }
  if (!straddling.empty()) {
    return {Holds::Unknown, straddling + " 跨越0"};
  }
  if (!missing.empty()) {
    return {Holds::Unknown, missing + "未知"};
  }
  return {Holds::No, std::string(rule.totalProfitCounts ? "三者孰低" : "扣非前后孰低") + " ≥ 0（" +
                         Named(least->name, *least->figure) + "）"};
}

Test RevenueBelow(const AnnualCase& c, const FinancialRule& rule) {
  const std::string floor = FloorText(rule.revenueFloorYuan);
  const std::string named = Named("扣除后营收", c.revenueDeducted);
  // The revenue after deductions is at most the whole revenue: a whole
  // revenue below the floor proves it below, whatever a forecast said; one
  // above it proves nothing.
  if (Below(c.revenue, rule.revenueFloorYuan) == Holds::Yes) {
    return {Holds::Yes, Named("营业收入", c.revenue) + " < " + floor + "（扣除后营收不高于营业收入）"};
  }
  switch (Below(c.revenueDeducted, rule.revenueFloorYuan)) {
    case Holds::Yes:
      return {Holds::Yes, named + " < " + floor};
    case Holds::No:
      return {Holds::No, named + " ≥ " + floor};
    case Holds::Unknown:
      break;
  }
  return {Holds::Unknown, c.revenueDeducted.Known() ? named + " 跨越" + floor : "扣除后营收未知"};
}

Test NetAssetsNegative(const AnnualCase& c) {
  const std::string named = Named("期末净资产", c.netAssets);
  switch (Below(c.netAssets, 0)) {
    case Holds::Yes:
      return {Holds::Yes, named + " < 0"};
    case Holds::No:
      return {Holds::No, named + " ≥ 0"};
    case Holds::Unknown:
      break;
  }
  return {Holds::Unknown, c.netAssets.Known() ? named + " 跨越0" : "期末净资产未知"};
}

Test OpinionEnds(const AnnualCase& c) {
  if (const char* name = EndingOpinionName(c.opinion)) {
    return {Holds::Yes, std::string("审计意见为") + name};
  }
  if (c.opinion == AuditOpinion::Standard) {
    return {Holds::No, "审计意见为无保留意见"};
  }
  if (c.opinion == AuditOpinion::NonStandard) {
    return {Holds::Unknown, "审计意见非标准（类型未明）"};
  }
  // Before the report no opinion exists: the verdict stands on the figures
  // and says the opinion is still to come; after it, no notice of a
  // non-standard opinion is no proof of a standard one.
  return {c.published.empty() ? Holds::No : Holds::Unknown,
          c.published.empty() ? "审计意见待年报" : "审计意见未知"};
}

Test PublishedInTime(const AnnualCase& c) {
  const std::string deadline = std::to_string(c.reportYear + 1) + std::string(kDeadlineMonthDay);
  if (!c.published.empty()) {
    return {c.published > deadline ? Holds::Yes : Holds::No,
            c.published > deadline ? "年报" + c.published + "披露，晚于" + deadline : std::string()};
  }
  if (c.today > deadline) {
    return {Holds::Yes, "年报未在" + deadline + "前披露"};
  }
  return {Holds::No, ""};
}

Holds Both(Holds a, Holds b) {
  if (a == Holds::No || b == Holds::No) {
    return Holds::No;
  }
  return a == Holds::Yes && b == Holds::Yes ? Holds::Yes : Holds::Unknown;
}

std::string Join(const std::vector<std::string>& lines, std::string_view separator) {
  std::string all;
  for (const std::string& line : lines) {
    if (!line.empty()) {
      all += (all.empty() ? "" : std::string(separator)) + line;
    }
  }
  return all;
}

void SetFlags(const AnnualCase& c, AnnualVerdict& v) {
  v.postponed = !c.firstAppointed.empty() && !c.appointed.empty() && c.appointed > c.firstAppointed;
  if (c.published.empty() && c.reportYear > 0) {
    const std::string year = std::to_string(c.reportYear + 1);
    v.mayMissDeadline = (!c.appointed.empty() && c.appointed > year + std::string(kDeadlineMonthDay)) ||
                        (c.today >= year + std::string(kLateWarningMonthDay) &&
                         c.today <= year + std::string(kDeadlineMonthDay));
  }
}

}  // namespace

Figure Figure::Range(double a, double b, FigureSource source) {
  return {std::min(a, b), std::max(a, b), source};
}

std::string YiText(const Figure& figure) {
  if (!figure.Known()) {
    return "--";
  }
  if (*figure.low == *figure.high) {
    return Yi(*figure.low) + "亿";
  }
  return Yi(*figure.low) + "–" + Yi(*figure.high) + "亿";
}

int AwaitedReportYear(const std::string& today) {
  int year = 0;
  int month = 0;
  if (std::sscanf(today.c_str(), "%d-%d", &year, &month) != 2) {
    return 0;
  }
  // Until May the report of the year before and the exchange's decisions on
  // it; from June on the current year's, whose appointed dates come in
  // December.
  return month <= 5 ? year - 1 : year;
}

AnnualVerdict JudgeAnnual(const AnnualCase& c) {
  AnnualVerdict v;
  SetFlags(c, v);
  const std::optional<FinancialBoard> board = FinancialBoardOf(c.code);
  if (!c.starSt || !board || c.reportYear <= 0) {
    v.reason = !c.starSt ? "ST（非*ST）：不作财务类退市判断" : !board ? "非沪深主板、创业板、科创板：不作判断"
                                                                      : "年度未知";
    return v;
  }
  if (c.reason == TreatmentReason::OtherOnly) {
    v.kind = AnnualVerdictKind::NonFinancial;
    v.text = "非财务类，依公告";
    v.reason = v.text;
    return v;
  }
  v.oldRules = !c.treatedSince.empty() && c.treatedSince < kCurrentRulesFrom;
  const FinancialRule& rule = FinancialRuleOf(*board, v.oldRules ? RuleEra::BeforeRevision : RuleEra::Current);
  v.board = rule.boardName;

  const Test profit = ProfitNegative(c, rule);
  const Test revenue = RevenueBelow(c, rule);
  const Test assets = NetAssetsNegative(c);
  const Test opinion = OpinionEnds(c);
  const Test inTime = PublishedInTime(c);
  const Holds profitTest = Both(profit.holds, revenue.holds);

  std::vector<std::string> held;
  if (profitTest == Holds::Yes) {
    held.push_back(revenue.line);
    held.push_back(profit.line);
  }
  for (const Test* t : {&assets, &opinion, &inTime}) {
    if (t->holds == Holds::Yes) {
      held.push_back(t->line);
    }
  }
  if (!held.empty()) {
    v.kind = AnnualVerdictKind::Ends;
    v.text = "触及终止上市";
    v.lines = held;
  } else if (profitTest == Holds::No && assets.holds == Holds::No && opinion.holds == Holds::No) {
    v.kind = AnnualVerdictKind::Lifted;
    v.text = "有望撤销";
    // The half of the profit test that clears it comes first.
    v.lines = revenue.holds == Holds::No ? std::vector<std::string>{revenue.line, profit.line}
                                         : std::vector<std::string>{profit.line, revenue.line};
    v.lines.push_back(assets.line);
    v.lines.push_back(opinion.line);
  } else {
    v.kind = AnnualVerdictKind::Open;
    v.text = "待定";
    if (profitTest == Holds::Unknown) {
      v.lines.push_back(revenue.line);
      v.lines.push_back(profit.line);
    }
    for (const Test* t : {&assets, &opinion}) {
      if (t->holds == Holds::Unknown) {
        v.lines.push_back(t->line);
      }
    }
  }
  for (const char* line : kUnknownEndingLines) {
    v.unknownLines.emplace_back(line);
  }
  std::vector<std::string> notes;
  if (c.reason == TreatmentReason::Unknown) {
    notes.emplace_back("原因未明，按财务类判断");
  }
  if (v.oldRules) {
    notes.emplace_back("修订前被*ST，适用原规则（营收" + FloorText(rule.revenueFloorYuan) + "）");
  } else if (c.treatedSince.empty()) {
    notes.emplace_back("被ST时间未知，按现行规则");
  }
  if (v.postponed) {
    notes.push_back("年报延期（首次预约" + c.firstAppointed + "，现" + c.appointed + "）");
  }
  if (v.mayMissDeadline) {
    notes.emplace_back("可能无法按期披露");
  }
  v.reason = Join(v.lines, "；") + " → " + v.text + "（" + v.board + "）";
  if (!notes.empty()) {
    v.reason += "；" + Join(notes, "；");
  }
  return v;
}

}  // namespace kestrova::rules
