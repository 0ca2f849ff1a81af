#include "dataservice/FactRequests.h"

#include <string>

#include "common/EastMoneyRequests.h"
#include "common/TextHelpers.h"

namespace kestrova::dataservice {

namespace {

constexpr char kDataCenterPath[] = "/securities/api/data/v1/get";
constexpr char kBrowserAgent[] =
    "User-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/133.0.0.0 Safari/537.36";

struct Report {
  const char* name;
  const char* columns;      // already joined by "%2C"
  int pageSize;
  const char* sortTypes;    // empty: the report takes no sort keys
  const char* sortColumns;
};

// The profile report has no date to sort by and refuses sort keys.
constexpr Report kOrgInfo{"RPT_F10_BASIC_ORGINFO", "SECUCODE%2CORG_NAME%2CEM2016%2CINDUSTRYCSRC1%2CACTUAL_HOLDER", 1,
                          "", ""};
constexpr Report kMainFinance{"RPT_F10_FINANCE_MAINFINADATA",
                              "SECUCODE%2CREPORT_DATE%2CREPORT_DATE_NAME%2CPARENTNETPROFIT%2CZCFZL", 1, "-1",
                              "REPORT_DATE"};
constexpr Report kBalance{"RPT_F10_FINANCE_GBALANCE", "SECUCODE%2CREPORT_DATE%2CTOTAL_PARENT_EQUITY%2COPINION_TYPE", 5,
                          "-1", "REPORT_DATE"};
constexpr Report kHolderCount{"RPT_F10_EH_HOLDERNUM", "SECUCODE%2CEND_DATE%2CHOLDER_TOTAL_NUM", 1, "-1", "END_DATE"};
constexpr Report kFreeHolders{"RPT_F10_EH_FREEHOLDERS",
                              "SECUCODE%2CEND_DATE%2CHOLDER_RANK%2CHOLDER_NAME%2CFREE_HOLDNUM_RATIO", 10, "-1%2C1",
                              "END_DATE%2CHOLDER_RANK"};

ServiceRequest ReportQuery(const Endpoints& endpoints, const Report& report, std::string_view stockCode) {
  std::string url = endpoints.dataCenterBase + kDataCenterPath + "?reportName=" + report.name +
                    "&columns=" + report.columns + "&filter=(SECUCODE%3D%22" + SecuCode(stockCode) +
                    "%22)&pageNumber=1&pageSize=" + std::to_string(report.pageSize);
  if (*report.sortColumns) {
    url += std::string("&sortTypes=") + report.sortTypes + "&sortColumns=" + report.sortColumns;
  }
  url += "&source=HSF10&client=PC";
  ServiceRequest r;
  r.operation = FetchOperation::RequestObject;
  r.request.url = std::move(url);
  r.request.headers = JoinCrLf({kBrowserAgent, "Referer: " + endpoints.f10PageBase + "/"});
  r.request.timeoutSeconds = 10;
  return r;
}

}  // namespace

ServiceRequest OrgInfoQuery(const Endpoints& endpoints, std::string_view stockCode) {
  return ReportQuery(endpoints, kOrgInfo, stockCode);
}

ServiceRequest MainFinanceQuery(const Endpoints& endpoints, std::string_view stockCode) {
  return ReportQuery(endpoints, kMainFinance, stockCode);
}

ServiceRequest BalanceQuery(const Endpoints& endpoints, std::string_view stockCode) {
  return ReportQuery(endpoints, kBalance, stockCode);
}

ServiceRequest HolderCountQuery(const Endpoints& endpoints, std::string_view stockCode) {
  return ReportQuery(endpoints, kHolderCount, stockCode);
}

ServiceRequest FreeHoldersQuery(const Endpoints& endpoints, std::string_view stockCode) {
  return ReportQuery(endpoints, kFreeHolders, stockCode);
}

ServiceRequest FactPartRequest(const Endpoints& endpoints, FactPart part, std::string_view stockCode) {
  switch (part) {
    case kFactOrg:
      return OrgInfoQuery(endpoints, stockCode);
    case kFactFinance:
      return MainFinanceQuery(endpoints, stockCode);
    case kFactBalance:
      return BalanceQuery(endpoints, stockCode);
    case kFactHolderCount:
      return HolderCountQuery(endpoints, stockCode);
    case kFactFreeHolders:
      return FreeHoldersQuery(endpoints, stockCode);
    case kFactPopularity:
      return PopularityRankQuery(endpoints, stockCode);
  }
  return {};
}

}  // namespace kestrova::dataservice
