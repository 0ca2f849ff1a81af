#pragma once
// The data-center reports of the annual-report season, asked for many stocks
// of one period in a request (filter SECUCODE in (…) and REPORT_DATE), and
// their answers read into the records the store keeps: the appointed dates
// (RPT_PUBLIC_BS_APPOIN), the forecasts (RPT_PUBLIC_OP_NEWPREDICT, one row
// per indicator; of a stock only its newest notice counts, a 修正 replacing
// what came before), the express reports (RPT_FCI_PERFORMANCEE) and, once
// the annual report is out, its own figures (RPT_F10_FINANCE_MAINFINADATA,
// RPT_F10_FINANCE_GBALANCE). No network here.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/Endpoints.h"
#include "common/ServiceRequest.h"
#include "dataservice/sources/FactAnswers.h"
#include "dataservice/store/AnnualRecords.h"

namespace kestrova::dataservice {

enum class AnnualReport { Appointments, Forecasts, Express, MainFigures, Equity };

// The data center's page holds at most this many rows whatever pageSize asks.
inline constexpr int kAnnualPageRows = 500;

// Stocks per request: so many that their rows of one period fit a page (a
// forecast notice has up to six indicators, and a stock may have a 修正).
std::size_t AnnualBatchCodes(AnnualReport report);

// "2025-12-31" for the annual report of 2025.
std::string AnnualPeriod(int year);

ServiceRequest AnnualReportRequest(const Endpoints& endpoints, AnnualReport report,
                                   const std::vector<std::string>& stockCodes, const std::string& reportDate);

struct AnnualBatch {
  AnswerKind kind = AnswerKind::Failed;
  // The answer holds more rows than it gave: asked again in halves.
  bool cutOff = false;
  std::vector<AppointmentRecord> appointments;
  std::vector<ForecastRecord> forecasts;  // the rows of each stock's newest notice
  std::vector<ExpressRecord> express;     // each stock's newest
  std::vector<AnnualFiguresRecord> figures;  // MainFigures and Equity: each stock's newest row
};
AnnualBatch ReadAnnualBatch(AnnualReport report, std::string_view body);

// The delisting-risk lists the season reads with the appointed dates, by
// their level-2 codes: 002xxx financial, 003xxx conduct (规范类), 001xxx
// trading (交易类).
struct RiskListName {
  const char* code;
  const char* name;
};
inline constexpr std::array<RiskListName, 10> kSeasonRiskLists{{
    {"002001", "净利润风险"},
    {"002002", "净资产风险"},
    {"002003", "审计报告风险"},
    {"003001", "信息披露或规范运作风险"},
    {"003002", "破产重整风险"},
    {"003003", "资金占用风险"},
    {"001001", "成交量风险"},
    {"001002", "价格风险"},
    {"001003", "市值风险"},
    {"001004", "股东人数风险"},
}};
inline bool FinancialRiskList(std::string_view code) { return code.starts_with("002"); }

// The stock codes ("600001") on one page of a risk list, and how many pages
// the list has.
struct RiskListPage {
  AnswerKind kind = AnswerKind::Failed;
  std::vector<std::string> codes;
  int pages = 1;
};
RiskListPage ReadRiskListPage(std::string_view body);

}  // namespace kestrova::dataservice
