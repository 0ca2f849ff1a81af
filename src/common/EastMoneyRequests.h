#pragma once
// Every request the program sends to East Money, the Feishu webhook and the
// court site, built in one place: the address with its query keys in the
// order the services expect, the header lines, the method, the fetch
// operation and the time-out. Callers send the result with Send() and never
// format these addresses themselves.
//
// Hosts come from Endpoints. Services that answer only over plain HTTP are
// reached on the host of their (https) base with "http://"; the https ones use
// their base as written, so endpoints.ini can point them at loopback.
#include <string>
#include <string_view>

#include "common/Endpoints.h"
#include "common/MarketTime.h"
#include "common/ServiceRequest.h"

namespace kestrova {

// The header lines a current desktop browser sends when a page of East Money
// (`page`, a full address) asks one of its services: User-Agent, client
// hints, language and the page as Referer. For the requests whose header
// lines no rule of the program fixes; a request that looks like an old
// script is one East Money's hosts notice.
std::string BrowserHeaders(std::string_view page);

// The data center's security code: ".SZ" for codes starting with 0 or 3,
// ".BJ" for 9, ".SH" otherwise.
std::string SecuCode(std::string_view stockCode);
// The company-info service's market number: 0 for codes starting with 0, 3
// or 9, otherwise 1.
int MarketCode(std::string_view stockCode);

// Announcements of one stock, `pageSize` per page, pages from 1.
ServiceRequest AnnouncementListRequest(const Endpoints& endpoints, std::string_view stockCode, int pageSize,
                                       int pageIndex);
// The market-wide risk-warning announcements, 100 per page, pages from 1.
ServiceRequest RiskWarningAnnRequest(const Endpoints& endpoints, int pageIndex);
// The latest 20 news items of one stock; `now` stamps the cache breaker.
ServiceRequest NewsListRequest(const Endpoints& endpoints, std::string_view stockCode, MarketTime now);

// Data-center queries of one stock: core-theme boards, main indicators of the
// latest reports, performance forecasts.
ServiceRequest CoreThemeQuery(const Endpoints& endpoints, std::string_view stockCode);
ServiceRequest MainIndicatorQuery(const Endpoints& endpoints, std::string_view stockCode);
ServiceRequest ForecastQuery(const Endpoints& endpoints, std::string_view stockCode);
// The popularity rank of one stock.
ServiceRequest PopularityRankQuery(const Endpoints& endpoints, std::string_view stockCode);

// The risk board's list of one kind, 1 to 14 in the order of the board's
// radio buttons (1-3 financial, 4-6 conduct, 7-9 market value, 10-13 other
// risks, 14 soon delisted). Any other kind gives a request without an
// address, which fails without reaching the network.
inline constexpr int kRiskBoardKindCount = 14;
ServiceRequest RiskBoardRequest(const Endpoints& endpoints, int kind);
// One page (from 1) of a delisting-risk list by its code: the financial
// lists 002001-002003, the conduct lists 003001-003003 (as the board asks
// them) and the trading lists 001001-001004. Any other code gives a request
// without an address.
ServiceRequest DelistRiskListRequest(const Endpoints& endpoints, std::string_view level2Code, int page);

// 120 daily K-lines of one stock (forward-adjusted).
ServiceRequest KlineHistoryRequest(const Endpoints& endpoints, std::string_view stockCode, MarketTime now);
// The daily chart picture of one stock, with MACD.
ServiceRequest DailyChartPicRequest(const Endpoints& endpoints, std::string_view stockCode, MarketTime now);

// A JSON message (already UTF-8) posted to a custom-bot webhook.
ServiceRequest WebhookPostRequest(std::string_view address, std::string_view jsonBodyUtf8);
// One search of the court site's case list; `searchText` is UTF-8 and goes
// into the JSON body as is, `cookies` is the user's session cookie text.
ServiceRequest CourtSearchRequest(const Endpoints& endpoints, std::string_view searchText, std::string_view cookies);

// The PDF of an announcement, by its art code. Opened or linked, never fetched.
std::string PdfAddress(const Endpoints& endpoints, std::string_view artCode);

}  // namespace kestrova
