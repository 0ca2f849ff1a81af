#pragma once
// The pages the risk board's menu opens for the stock of a grid row. A code
// goes into an address only as six digits; any other text opens nothing.
#include <string>
#include <string_view>

#include "common/Endpoints.h"

namespace kestrova {

// "SH" for codes beginning "60" or "68", "SZ" for "00" or "30", "BJ"
// otherwise.
std::string RiskMarketTag(std::string_view code);

// "风险提示": the F10 page's company events. "" when the code is not one.
std::string RiskNoticeAddress(const Endpoints& endpoints, std::string_view code);
// "个股数据": the quote page ("/bj/" for Beijing codes).
std::string StockDataAddress(const Endpoints& endpoints, std::string_view code);
// "个股公告": the forum's announcement list of the stock.
std::string StockAnnouncementsAddress(const Endpoints& endpoints, std::string_view code);

}  // namespace kestrova
