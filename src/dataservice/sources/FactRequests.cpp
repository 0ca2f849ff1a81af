#include "dataservice/sources/FactRequests.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "common/EastMoneyRequests.h"
#include "common/TextHelpers.h"

namespace kestrova::dataservice {

namespace {

constexpr char kDataCenterPath[] = "/securities/api/data/v1/get";
struct Report {
  const char* name;
  const char* columns;      // already joined by "%2C"
  std::size_t rowsRead;     // the newest rows of a stock the reader uses
  const char* sortTypes;    // empty: the report takes no sort keys
  const char* sortColumns;
  const char* dateColumn;   // empty: one row a stock, no history
  int windowDays;           // how far back the window reaches
  std::size_t rowsInWindow;  // at most, per stock
};

// The profile report has no date to sort by and refuses sort keys.
constexpr Report kOrgInfo{"RPT_F10_BASIC_ORGINFO", "SECUCODE%2CORG_NAME%2CEM2016%2CINDUSTRYCSRC1%2CACTUAL_HOLDER",
                          1, "", "", "", 0, 1};
// Reports come quarterly, late ones up to a year after their date: 550
// days hold the newest and at most seven.
constexpr Report kMainFinance{"RPT_F10_FINANCE_MAINFINADATA",
                              "SECUCODE%2CREPORT_DATE%2CREPORT_DATE_NAME%2CPARENTNETPROFIT%2CZCFZL",
                              1, "-1", "REPORT_DATE", "REPORT_DATE", 550, 8};
// The five newest sheets reach back at most fifteen months, further for a
// late filer: 800 days.
constexpr Report kBalance{"RPT_F10_FINANCE_GBALANCE", "SECUCODE%2CREPORT_DATE%2CTOTAL_PARENT_EQUITY%2COPINION_TYPE",
                          5, "-1", "REPORT_DATE", "REPORT_DATE", 800, 10};
// Holder counts come at least with every report, some companies give more.
constexpr Report kHolderCount{"RPT_F10_EH_HOLDERNUM", "SECUCODE%2CEND_DATE%2CHOLDER_TOTAL_NUM",
                              1, "-1", "END_DATE", "END_DATE", 400, 12};
// Ten holders a period, a period with every report.
constexpr Report kFreeHolders{"RPT_F10_EH_FREEHOLDERS",
                              "SECUCODE%2CEND_DATE%2CHOLDER_RANK%2CHOLDER_NAME%2CFREE_HOLDNUM_RATIO",
                              10, "-1%2C1", "END_DATE%2CHOLDER_RANK", "END_DATE", 400, 50};

const Report* ReportOf(FactPart part) {
  switch (part) {
    case kFactOrg:
      return &kOrgInfo;
    case kFactFinance:
      return &kMainFinance;
    case kFactBalance:
      return &kBalance;
    case kFactHolderCount:
      return &kHolderCount;
    case kFactFreeHolders:
      return &kFreeHolders;
    case kFactPopularity:
      break;
  }
  return nullptr;
}

// "yyyy-MM-dd" `days` before `day` ("yyyy-MM-dd").
std::string DaysBefore(std::string_view day, int days) {
  int y = 0;
  unsigned m = 0;
  unsigned d = 0;
  if (std::sscanf(std::string(day).c_str(), "%d-%u-%u", &y, &m, &d) != 3) {
    return "1990-01-01";  // no usable day: the window holds everything
  }
  std::chrono::sys_days from =
      std::chrono::sys_days(std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d}) -
      std::chrono::days(days);
  std::chrono::year_month_day ymd{from};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return text;
}

}  // namespace

std::size_t FactRowsRead(FactPart part) {
  const Report* report = ReportOf(part);
  return report ? report->rowsRead : 0;
}

bool FactPartWindowed(FactPart part) {
  const Report* report = ReportOf(part);
  return report && *report->dateColumn;
}

std::size_t FactBatchCodes(FactPart part) {
  const Report* report = ReportOf(part);
  if (!report) {
    return 1;
  }
  return std::clamp<std::size_t>(static_cast<std::size_t>(kFactBatchRows) / report->rowsInWindow, 1, kFactBatchCodes);
}

ServiceRequest FactBatchRequest(const Endpoints& endpoints, FactPart part, const std::vector<std::string>& stockCodes,
                                std::string_view today, bool windowed) {
  const Report* report = ReportOf(part);
  if (!report || stockCodes.empty()) {
    return {};  // no address: fails without reaching the network
  }
  std::string codes;
  for (const std::string& code : stockCodes) {
    // Encoded: a code from an answer must not end the filter's query value.
    codes += (codes.empty() ? "%22" : "%2C%22") + UrlEncode(SecuCode(code), true, true) + "%22";
  }
  std::string filter = "(SECUCODE%20in%20(" + codes + "))";
  std::size_t rowsPerStock = report->rowsRead;
  if (*report->dateColumn && windowed) {
    filter += std::string("(") + report->dateColumn + "%3E%3D%27" + DaysBefore(today, report->windowDays) + "%27)";
    rowsPerStock = report->rowsInWindow;
  }
  const std::size_t pageSize = std::max<std::size_t>(rowsPerStock * stockCodes.size(), 1);
  std::string url = endpoints.dataCenterBase + kDataCenterPath + "?reportName=" + report->name +
                    "&columns=" + report->columns + "&filter=" + filter +
                    "&pageNumber=1&pageSize=" + std::to_string(pageSize);
  if (*report->sortColumns) {
    url += std::string("&sortTypes=") + report->sortTypes + "&sortColumns=" + report->sortColumns;
  }
  url += "&source=HSF10&client=PC";
  ServiceRequest r;
  r.operation = FetchOperation::RequestObject;
  r.request.url = std::move(url);
  r.request.headers = BrowserHeaders(endpoints.f10PageBase + "/");
  r.request.timeoutSeconds = 15;
  return r;
}

}  // namespace kestrova::dataservice
