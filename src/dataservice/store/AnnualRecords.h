#pragma once
// What the annual-report season keeps per stock and period: the appointed
// date of the annual report, the rows of the newest forecast notice, and the
// express report. Dates are "yyyy-MM-dd"; amounts in yuan, none where the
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

}  // namespace kestrova::dataservice
