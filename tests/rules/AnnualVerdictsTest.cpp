// The financial-class verdicts of the annual-report season: each board's
// threshold, ranges that straddle one, the rules a company was put under,
// missing inputs, the appointed dates and the 30 April line.
#include <gtest/gtest.h>

#include "rules/AnnualVerdicts.h"

namespace kestrova::rules {
namespace {

using K = AnnualVerdictKind;

constexpr double Yi = 1e8;

Figure F(double a, double b) {
  return Figure::Range(a * Yi, b * Yi, FigureSource::Forecast);
}
Figure A(double a) {
  return Figure::Point(a * Yi, FigureSource::Annual);
}

// A main-board *ST company under the current rules in January 2026 with a
// forecast that clears every test.
AnnualCase Base() {
  AnnualCase c;
  c.code = "600001";
  c.reason = TreatmentReason::Financial;
  c.treatedSince = "2025-05-06";
  c.reportYear = 2025;
  c.today = "2026-01-31";
  c.firstAppointed = "2026-04-25";
  c.appointed = "2026-04-25";
  c.totalProfit = F(0.1, 0.2);
  c.netProfit = F(0.1, 0.2);
  c.netProfitDeducted = F(0.05, 0.1);
  c.revenueDeducted = F(3.2, 3.6);
  c.netAssets = Figure::Point(2 * Yi, FigureSource::Periodic);
  return c;
}

TEST(AnnualVerdictsTest, EachCaseGetsTheVerdictTheRulesGive) {
  struct Row {
    const char* label;
    AnnualCase c;
    K kind;
    std::string reason;  // the whole reason when not empty
    std::string part;    // else a part of it
  };
  auto with = [](auto change) {
    AnnualCase c = Base();
    change(c);
    return c;
  };
  const std::vector<Row> rows{
      {"main board: revenue below 3亿 and a loss", with([](AnnualCase& c) {
         c.revenueDeducted = F(1.5, 2.0);
         c.netProfit = F(-0.8, -1.0);
       }),
       K::Ends, "预告扣除后营收 1.50–2.00亿 < 3亿；预告净利润 -1.00–-0.80亿 < 0 → 触及终止上市（主板）", ""},
      {"main board: revenue above 3亿 clears a loss", with([](AnnualCase& c) { c.netProfit = F(-2, -1); }), K::Lifted,
       "预告扣除后营收 3.20–3.60亿 ≥ 3亿；预告净利润 -2.00–-1.00亿 < 0；最近定期报告期末净资产 2.00亿 ≥ 0；审计意见待年报"
       " → 有望撤销（主板）",
       ""},
      {"main board: every figure positive", Base(), K::Lifted, "", "三者孰低 ≥ 0（预告扣非净利润 0.05–0.10亿）"},
      {"main board: 3亿 exactly is not below it", with([](AnnualCase& c) {
         c.revenueDeducted = A(3);
         c.netProfit = A(-1);
       }),
       K::Lifted, "", "年报扣除后营收 3.00亿 ≥ 3亿"},
      {"main board: a range straddling 3亿", with([](AnnualCase& c) {
         c.revenueDeducted = F(2.8, 3.4);
         c.netProfit = F(-0.5, -0.3);
       }),
       K::Open, "", "预告扣除后营收 2.80–3.40亿 跨越3亿"},
      {"a profit range straddling 0 under a low revenue", with([](AnnualCase& c) {
         c.revenueDeducted = F(1, 2);
         c.totalProfit = F(-0.1, 0.2);
       }),
       K::Open, "", "预告利润总额 -0.10–0.20亿 跨越0"},
      {"Shenzhen main board alike", with([](AnnualCase& c) {
         c.code = "002001";
         c.revenueDeducted = F(2.0, 2.5);
         c.netProfitDeducted = F(-0.3, -0.2);
       }),
       K::Ends, "", "触及终止上市（主板）"},
      {"ChiNext: 1.2亿 clears its 1亿", with([](AnnualCase& c) {
         c.code = "300001";
         c.revenueDeducted = F(1.2, 1.4);
         c.netProfit = F(-1, -0.5);
       }),
       K::Lifted, "", "预告扣除后营收 1.20–1.40亿 ≥ 1亿"},
      {"ChiNext: below 1亿 with a loss", with([](AnnualCase& c) {
         c.code = "301001";
         c.revenueDeducted = F(0.6, 0.8);
         c.netProfit = F(-1, -0.5);
       }),
       K::Ends, "", "触及终止上市（创业板）"},
      {"STAR: a negative total profit alone counts", with([](AnnualCase& c) {
         c.code = "688001";
         c.revenueDeducted = F(0.5, 0.6);
         c.totalProfit = F(-0.3, -0.1);
       }),
       K::Ends, "", "预告利润总额 -0.30–-0.10亿 < 0 → 触及终止上市（科创板）"},
      {"put under *ST before the revision: 1.5亿 clears its 1亿", with([](AnnualCase& c) {
         c.treatedSince = "2024-05-06";
         c.revenueDeducted = F(1.5, 2.0);
         c.netProfit = F(-1, -0.8);
       }),
       K::Lifted, "", "修订前被*ST，适用原规则（营收1亿）"},
      {"before the revision total profit does not count", with([](AnnualCase& c) {
         c.treatedSince = "2024-05-06";
         c.revenueDeducted = F(0.5, 0.6);
         c.totalProfit = F(-0.3, -0.1);
       }),
       K::Lifted, "", "扣非前后孰低 ≥ 0"},
      {"negative net assets in the annual report", with([](AnnualCase& c) {
         c.published = "2026-04-20";
         c.opinion = AuditOpinion::Standard;
         c.netAssets = A(-0.5);
       }),
       K::Ends, "", "年报期末净资产 -0.50亿 < 0"},
      {"a qualified opinion ends it", with([](AnnualCase& c) {
         c.published = "2026-04-20";
         c.opinion = AuditOpinion::Qualified;
       }),
       K::Ends, "", "审计意见为保留意见"},
      {"a non-standard opinion of no named kind leaves it open", with([](AnnualCase& c) {
         c.published = "2026-04-20";
         c.opinion = AuditOpinion::NonStandard;
       }),
       K::Open, "", "审计意见非标准（类型未明）"},
      {"after the report an unknown opinion leaves it open", with([](AnnualCase& c) { c.published = "2026-04-20"; }),
       K::Open, "", "审计意见未知"},
      {"a whole revenue below 3亿 proves the revenue after deductions below", with([](AnnualCase& c) {
         c.revenue = A(2.5);
         c.netProfit = A(-1);
       }),
       K::Ends, "年报营业收入 2.50亿 < 3亿（扣除后营收不高于营业收入）；年报净利润 -1.00亿 < 0 → 触及终止上市（主板）", ""},
      {"a whole revenue above 3亿 proves nothing: the forecast's stands", with([](AnnualCase& c) {
         c.revenue = A(5);
         c.revenueDeducted = F(1.5, 2.0);
         c.netProfit = A(-1);
       }),
       K::Ends, "", "预告扣除后营收 1.50–2.00亿 < 3亿"},
      {"a whole revenue above 3亿 with no revenue after deductions", with([](AnnualCase& c) {
         c.revenue = A(5);
         c.revenueDeducted = {};
         c.netProfit = A(-1);
       }),
       K::Open, "", "扣除后营收未知"},
      {"revenue after deductions not given", with([](AnnualCase& c) {
         c.revenueDeducted = {};
         c.netProfit = F(-1, -0.5);
       }),
       K::Open, "", "扣除后营收未知"},
      {"no report by 30 April", with([](AnnualCase& c) { c.today = "2026-05-06"; }), K::Ends, "",
       "年报未在2026-04-30前披露"},
      {"unknown reason: judged as financial", with([](AnnualCase& c) { c.reason = TreatmentReason::Unknown; }),
       K::Lifted, "", "原因未明，按财务类判断"},
      {"other reasons only", with([](AnnualCase& c) { c.reason = TreatmentReason::OtherOnly; }), K::NonFinancial,
       "非财务类，依公告", ""},
      {"ST is not judged", with([](AnnualCase& c) { c.starSt = false; }), K::NotJudged, "", "ST（非*ST）"},
      {"Beijing is not judged", with([](AnnualCase& c) { c.code = "830001"; }), K::NotJudged, "", ""},
  };
  for (const Row& row : rows) {
    const AnnualVerdict v = JudgeAnnual(row.c);
    EXPECT_EQ(v.kind, row.kind) << row.label << ": " << v.reason;
    if (!row.reason.empty()) {
      EXPECT_EQ(v.reason, row.reason) << row.label;
    } else {
      EXPECT_NE(v.reason.find(row.part), std::string::npos) << row.label << ": " << v.reason;
    }
  }
}

TEST(AnnualVerdictsTest, AppointedDatesGiveTheFlags) {
  struct Row {
    const char* label;
    std::string today, first, appointed, published;
    bool postponed, mayMiss;
  };
  for (const Row& r : {
           Row{"on time", "2026-03-01", "2026-04-10", "2026-04-10", "", false, false},
           Row{"moved later", "2026-03-01", "2026-04-10", "2026-04-29", "", true, false},
           Row{"moved earlier", "2026-03-01", "2026-04-29", "2026-04-10", "", false, false},
           Row{"appointed after 30 April", "2026-03-01", "2026-04-10", "2026-06-30", "", true, true},
           Row{"28 April and not out", "2026-04-28", "2026-04-30", "2026-04-30", "", false, true},
           Row{"27 April and not out", "2026-04-27", "2026-04-30", "2026-04-30", "", false, false},
           Row{"28 April, out", "2026-04-28", "2026-04-30", "2026-04-30", "2026-04-27", false, false},
       }) {
    AnnualCase c = Base();
    c.today = r.today;
    c.firstAppointed = r.first;
    c.appointed = r.appointed;
    c.published = r.published;
    c.opinion = AuditOpinion::Standard;
    const AnnualVerdict v = JudgeAnnual(c);
    EXPECT_EQ(v.postponed, r.postponed) << r.label;
    EXPECT_EQ(v.mayMissDeadline, r.mayMiss) << r.label;
    EXPECT_EQ(v.reason.find("年报延期") != std::string::npos, r.postponed) << r.label;
  }
}

TEST(AnnualVerdictsTest, FiguresReadInYi) {
  EXPECT_EQ(YiText(F(-1, -0.8)), "-1.00–-0.80亿");
  EXPECT_EQ(YiText(A(0)), "0.00亿");
  EXPECT_EQ(YiText(Figure{}), "--") << "a missing figure is never 0";
  EXPECT_EQ(AwaitedReportYear("2026-01-31"), 2025);
  EXPECT_EQ(AwaitedReportYear("2026-05-31"), 2025) << "the exchange decides in May";
  EXPECT_EQ(AwaitedReportYear("2026-12-14"), 2026);
}

}  // namespace
}  // namespace kestrova::rules
