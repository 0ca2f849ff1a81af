#pragma once
// The data-center reports the company facts come from, one request per part,
// each asking only for the columns it reads. All of them go to the data
// center's security host (the path the desktop's own data-center queries
// use), filtered on the stock's SECUCODE; the popularity rank is the
// desktop's own popularity query (common/EastMoneyRequests.h).
#include <string_view>

#include "common/Endpoints.h"
#include "common/ServiceRequest.h"
#include "dataservice/CompanyFacts.h"

namespace kestrova::dataservice {

// Company profile: ORG_NAME, EM2016, INDUSTRYCSRC1, ACTUAL_HOLDER.
ServiceRequest OrgInfoQuery(const Endpoints& endpoints, std::string_view stockCode);
// Latest main indicators: REPORT_DATE_NAME, PARENTNETPROFIT, ZCFZL.
ServiceRequest MainFinanceQuery(const Endpoints& endpoints, std::string_view stockCode);
// The last five balance sheets: TOTAL_PARENT_EQUITY, OPINION_TYPE (given on
// the audited annual ones only, so five reach back to the latest of those).
ServiceRequest BalanceQuery(const Endpoints& endpoints, std::string_view stockCode);
// Latest holder count: HOLDER_TOTAL_NUM (HOLD_FOCUS there is the chip
// concentration, not a count).
ServiceRequest HolderCountQuery(const Endpoints& endpoints, std::string_view stockCode);
// The ten largest free-float holders of the latest period.
ServiceRequest FreeHoldersQuery(const Endpoints& endpoints, std::string_view stockCode);

// The request of one part (a single FactPart bit).
ServiceRequest FactPartRequest(const Endpoints& endpoints, FactPart part, std::string_view stockCode);

}  // namespace kestrova::dataservice
