#pragma once
// What the annual-report season keeps per stock and period: the appointed
// date of the annual report, the rows of the newest forecast notice, the
// express report, and the annual report's own figures once it is out. Dates are "yyyy-MM-dd"; amounts in yuan, none where the
// data center sent none.
#include <optional>
#include <string>

namespace kestrova::dataservice {

struct AppointmentRecord {
  std::string code;
  std::string reportDate;      // the period, "2025-12-31"
  std::string firstAppointed;  // FIRST_APPOINT_DATE
  std::string appointed;       // APPOINT_PUBLISH_DATE, the current one
  std::string changes;         // the change dates given, oldest first, joined by ","
  std::string published;       // ACTUAL_PUBLISH_DATE; "" while not out
};

// One indicator of a forecast notice.
struct ForecastRecord {
  std::string code;
  std::string reportDate;
  std::string noticeDate;
  std::string indicatorCode;  // PREDICT_FINANCE_CODE
  std::string indicator;      // PREDICT_FINANCE
  std::string predictType;    // PREDICT_TYPE: 预增, 首亏, 续亏, …
  std::string content;        // PREDICT_CONTENT
  std::optional<double> low;
  std::optional<double> high;
};

struct ExpressRecord {
  std::string code;
  std::string reportDate;
  std::string noticeDate;
  std::optional<double> revenue;    // TOTAL_OPERATE_INCOME, before deductions
  std::optional<double> netProfit;  // PARENT_NETPROFIT
};

// The annual report's own figures, from the main-indicator report
// (RPT_F10_FINANCE_MAINFINADATA) and the balance sheet
// (RPT_F10_FINANCE_GBALANCE) of that year's 12-31. Each report fills its
// own members and leaves the others none.
struct AnnualFiguresRecord {
  std::string code;
  std::string reportDate;
  std::optional<double> revenue;            // TOTALOPERATEREVE, 营业总收入
  std::optional<double> netProfit;          // PARENTNETPROFIT, 归母净利润
  std::optional<double> netProfitDeducted;  // KCFJCXSYJLR, 扣非净利润
  std::optional<double> netAssets;          // TOTAL_PARENT_EQUITY, 归母净资产
};

}  // namespace kestrova::dataservice
