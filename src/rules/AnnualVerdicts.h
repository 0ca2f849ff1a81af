#pragma once
// The financial-class delisting rules read against one *ST company's annual
// figures, its express report or its forecast: whether the treatment is
// likely lifted (有望撤销), the listing ends (触及终止上市), or it cannot be
// told yet (待定), with the lines that decided it in words. The thresholds
// and the rules' wording are a table in AnnualVerdicts.cpp; nothing here
// guesses a figure that is not known: a missing input makes the verdict
// 待定 and says which.
#include <optional>
#include <string>
#include <vector>

namespace kestrova::rules {

// Where a figure comes from, best first: the audited annual report, the
// express report (业绩快报), the forecast (业绩预告); the latest periodic
// report only for net assets, as a hint before the year's own figure.
enum class FigureSource { None, Annual, Express, Forecast, Periodic };

// A figure in yuan: a point (low == high) or a forecast's range.
struct Figure {
  std::optional<double> low;
  std::optional<double> high;
  FigureSource source = FigureSource::None;

  bool Known() const { return low.has_value() && high.has_value(); }
  static Figure Point(double yuan, FigureSource source) { return {yuan, yuan, source}; }
  // The two ends in either order.
  static Figure Range(double a, double b, FigureSource source);
};

enum class AuditOpinion {
  Unknown,     // no annual report yet, or nothing said about it
  Standard,    // 标准无保留意见, also 带强调事项段的无保留意见
  Qualified,   // 保留意见
  Disclaimer,  // 无法表示意见
  Adverse,     // 否定意见
  NonStandard,  // 非标准 of a kind not named (带强调事项段 does not end it, 保留 does)
};

// What is known of why a stock is under treatment.
enum class TreatmentReason {
  Unknown,    // the imposing notice names no reason: the financial tests apply, "原因未明"
  Financial,  // 财务类
  OtherOnly,  // 规范类, 重大违法 or 交易类 only: no financial verdict
};

struct AnnualCase {
  std::string code;
  bool starSt = true;  // *ST; false for ST (其他风险警示): no verdict
  TreatmentReason reason = TreatmentReason::Unknown;
  std::string treatedSince;  // the day the treatment began, "yyyy-MM-dd"; "" unknown
  int reportYear = 0;        // the year whose annual report is awaited
  std::string today;         // "yyyy-MM-dd"
  std::string firstAppointed;  // the annual report's first appointed date
  std::string appointed;       // the current appointed date
  std::string published;       // the day it came out; "" not yet
  Figure totalProfit;          // 利润总额
  Figure netProfit;            // 归属于母公司股东的净利润
  Figure netProfitDeducted;    // 扣除非经常性损益后的净利润
  Figure revenueDeducted;      // 扣除与主营业务无关的业务收入和不具备商业实质的收入后的营业收入
  // 营业总收入 before any deduction. The revenue after deductions is at most
  // this, so it decides only when it is below the floor.
  Figure revenue;
  Figure netAssets;            // 期末净资产 (归属于母公司股东)
  AuditOpinion opinion = AuditOpinion::Unknown;
};

enum class AnnualVerdictKind {
  NotJudged,     // ST, another board, or no year: inputs only
  NonFinancial,  // *ST for other reasons only: 非财务类，依公告
  Lifted,        // 有望撤销
  Ends,          // 触及终止上市
  Open,          // 待定
};

struct AnnualVerdict {
  AnnualVerdictKind kind = AnnualVerdictKind::NotJudged;
  std::string text;   // "有望撤销", "触及终止上市", "待定", "非财务类，依公告", "" for NotJudged
  std::string board;  // "主板", "创业板", "科创板"; "" when not judged
  // The lines that decided it, each in words ("预告扣除后营收 1.50–2.00亿 < 3亿").
  std::vector<std::string> lines;
  // The lines the rules list that no public data tells (shown as inputs).
  std::vector<std::string> unknownLines;
  bool postponed = false;        // 年报延期: the appointed date moved later
  bool mayMissDeadline = false;  // 可能无法按期披露
  bool oldRules = false;         // judged by the thresholds before the April 2024 revision
  // The lines joined: "a；b → 触及终止上市（主板）", then the flags and caveats.
  std::string reason;
};

AnnualVerdict JudgeAnnual(const AnnualCase& c);

// "1.50亿", "-1.00–-0.80亿", "--" for a figure not known.
std::string YiText(const Figure& figure);

// The year whose annual report the season of `today` ("yyyy-MM-dd") is
// about: until May the year before, from June on the current year.
int AwaitedReportYear(const std::string& today);

}  // namespace kestrova::rules
