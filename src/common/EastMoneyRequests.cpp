#include "common/EastMoneyRequests.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <initializer_list>

#include "common/TextHelpers.h"

namespace kestrova {

namespace {

// The browsers the services have seen these requests come from.
constexpr char kSogou80Agent[] =
    "Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/80.0.3987.87 Safari/537.36 SE "
    "2.X MetaSr 1.0";
constexpr char kSogou94Agent[] =
    "Mozilla/5.0 (Windows NT 10.0; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/94.0.4606.71 Safari/537.36 "
    "SE 2.X MetaSr 1.0";
constexpr char kChrome133Agent[] =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/133.0.0.0 "
    "Safari/537.36";

// A current desktop Chrome on Windows, with the client hints it sends.
constexpr char kBrowserAgent[] =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/142.0.0.0 "
    "Safari/537.36";
constexpr char kBrowserHints[] =
    "sec-ch-ua: \"Chromium\";v=\"142\", \"Google Chrome\";v=\"142\", \"Not_A Brand\";v=\"99\"\r\n"
    "sec-ch-ua-mobile: ?0\r\n"
    "sec-ch-ua-platform: \"Windows\"";

constexpr char kDataCenterPath[] = "/securities/api/data/v1/get";

std::string HeaderLines(std::initializer_list<std::string> lines) {
  return JoinCrLf(std::vector<std::string>(lines));
}

ServiceRequest Get(FetchOperation operation, std::string url, std::string headers = {}, int timeoutSeconds = 0) {
  ServiceRequest r;
  r.operation = operation;
  r.request.url = std::move(url);
  r.request.method = HttpMethod::Get;
  r.request.headers = std::move(headers);
  r.request.timeoutSeconds = timeoutSeconds;
  return r;
}

// The announcement service wants to see the browser a page of its own would
// send; the market-wide list adds the notices page it is shown on.
std::string AnnouncementHeaders(const Endpoints& endpoints) {
  return HeaderLines({"Host: " + HostOf(endpoints.announcementListBase), "Upgrade-Insecure-Requests: 1",
                      std::string("User-Agent: ") + kSogou80Agent});
}

// Replaces the first "%s" at or after `from` and returns the position after
// the inserted text. The templates hold per-cent escapes, so printf-style
// formatting would read them as conversions.
std::size_t FillPlaceholder(std::string& text, std::size_t from, std::string_view value) {
  std::size_t at = text.find("%s", from);
  if (at == std::string::npos) {
    return text.size();
  }
  text.replace(at, 2, value);
  return at + value.size();
}

// A value from input (a code, a list of codes) as it goes into a query: per-cent
// encoded, so no character of it can end the value or start another one.
std::string QueryValue(std::string_view value) {
  return UrlEncode(value, true, true);
}

// "stock_list" names several stocks with plain commas, as the service's own
// pages send it; each member is encoded.
std::string QueryList(std::string_view commaJoined) {
  std::string encoded;
  for (const std::string& member : SplitNonEmpty(commaJoined, ",")) {
    encoded += (encoded.empty() ? "" : ",") + QueryValue(member);
  }
  return encoded;
}

// The popularity query carries its arguments as per-cent encoded JSON: a code
// is a JSON string there, escaped as one before it is encoded.
std::string JsonStringValue(std::string_view value) {
  const std::string quoted = nlohmann::json(std::string(value)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return QueryValue(std::string_view(quoted).substr(1, quoted.size() - 2));
}

struct RiskBoardKind {
  const char* report;
  const char* level2Code;
  const char* columns;
  const char* sortTypes;
  const char* sortColumns;
};

// The column lists are the services' own, repeated and misspelt names
// included: the answers are keyed by them.
constexpr char kFinancialColumns[] =
    "SECUCODE,SECURITY_CODE,SECURITY_NAME_ABBR,REPORT_DATE,LEVEL2_LIST_CODE,LEVEL2_LIST_NAME,OPERATE_INCOME,"
    "TOTAL_PROFIT,NETPROFIT,DEDUCT_NETPROFIT,NET_ASSETS,PRE_NET_ASSETS,OSOPINION_TYPE,ACCOUNTFIRM_NAME";
constexpr char kConductColumns[] =
    "SECUCODE,SECURITY_CODE,SECURITY_NAME_ABBR,LEVEL2_LIST_CODE,LEVEL2_LIST_NAME,VIOLATE_NOTICE_DATE,SOLVE_ORG,"
    "VIOLATE_TYPE,PLAN_PUBLISH_DATE,RECOMBI_PROCESS,HOLDER_NAME,NONBUSINESS_FO_BALANCE,NONBUSINESS_RATIO";
constexpr char kMarketValueColumns[] =
    "SECUCODE,SECURITY_CODE,SECURITY_NAME_ABBR,TRADE_DATE,LEVEL1_LIST_CODE,LEVEL1_LIST_NAME,LEVEL2_LIST_CODE,"
    "LEVEL2_LIST_NAME,MRAKET_CODE,IS_ST,INDEX_NAME,FORWARD_CHANGE_20DAYS,ADJ_CHANGE_20DAYS,FORWARD_CLOSE_PRICE,"
    "ADJ_CLOSE_PRICE,BVPS,FORWARD_HIGH_CLOSEPRICE,ADJ_HIGH_CLOSEPRICE,NEW_CLOSE_RATE,BELONG_INDUSTRY,PB_MRQ,"
    "ADJ_CLOSE_PRICE";
constexpr char kOtherRiskColumns[] =
    "LEVEL1_LIST_CODE,LEVEL1_LIST_NAME,LEVEL2_LIST_CODE,LEVEL2_LIST_NAME,SECUCODE,SECURITY_CODE,SECURITY_NAME_ABBR,"
    "COLLA_BALANCE,COLLA_BALANCE_RATIO,REPORT_DATE,IN_CONTROL_AUDIT,IN_CONTROL_ACCFIRM,DIVIDEND_3YEAR,DIV_NET_RATIO,"
    "HOLDER_NAME,HOLDER_NAME,NONBUSINESS_FO_BALANCE,NONBUSINESS_RATIO";
constexpr char kSoonDelistedColumns[] =
    "LEVEL1_LIST_CODE,LEVEL1_LIST_NAME,LEVEL2_LIST_CODE,LEVEL2_LIST_NAME,SECUCODE,SECURITY_CODE,SECURITY_NAME_ABBR,"
    "CHANGE_DATE,NOTICE_DATE";

constexpr std::array<RiskBoardKind, kRiskBoardKindCount> kRiskBoardKinds{{
    {"RPT_DELIST_RISK_FINANCENEWEST", "002001", kFinancialColumns, "1,-1", "DEDUCT_NETPROFIT,SECUCODE"},
    {"RPT_DELIST_RISK_FINANCENEWEST", "002002", kFinancialColumns, "1,-1", "NET_ASSETS,SECUCODE"},
    {"RPT_DELIST_RISK_FINANCE", "002003", kFinancialColumns, "1,-1", "OSOPINION_TYPE,SECUCODE"},
    {"RPT_DELIST_RISK_SPECIFICATION", "003001", kConductColumns, "-1,1", "VIOLATE_NOTICE_DATE,SECUCODE"},
    {"RPT_DELIST_RISK_SPECIFICATION", "003002", kConductColumns, "-1,1", "PLAN_PUBLISH_DATE,SECUCODE"},
    {"RPT_DELIST_RISK_SPECIFICATION", "003003", kConductColumns, "-1,1", "NONBUSINESS_FO_BALANCE,SECUCODE"},
    {"RPT_RISK_MARKETCAP", "006003", kMarketValueColumns, "-1,1", "BVPS,SECUCODE"},
    {"RPT_RISK_MARKETCAP", "006002", kMarketValueColumns, "-1,1", "FORWARD_CLOSE_PRICE,SECUCODE"},
    {"RPT_RISK_MARKETCAP", "006001", kMarketValueColumns, "-1,1", "FORWARD_CLOSE_PRICE,SECUCODE"},
    {"RPT_F10_REMIND_OTHERRISK", "004002", kOtherRiskColumns, "-1,1", "COLLA_BALANCE,SECUCODE"},
    {"RPT_F10_REMIND_OTHERRISK", "004003", kOtherRiskColumns, "1,-1", "IN_CONTROL_AUDIT,SECUCODE"},
    {"RPT_F10_REMIND_OTHERRISK", "004004", kOtherRiskColumns, "1,-1", "DIVIDEND_3YEAR,SECUCODE"},
    {"RPT_F10_REMIND_OTHERRISK", "004001", kOtherRiskColumns, "-1,1", "NONBUSINESS_FO_BALANCE,SECUCODE"},
    {"RPT_F10_REMIND_SOONDELIST", "005001", kSoonDelistedColumns, "-1,1", "CHANGE_DATE,SECUCODE"},
}};

// Kind 4, the list the board opens on, goes out without the trailing "&" the
// other kinds carry.
constexpr int kRiskBoardOpeningKind = 4;

// The trading lists of the delisting-risk family, which the board does not
// show: the same request with the trading report's columns.
constexpr char kTradeColumns[] =
    "SECUCODE,SECURITY_CODE,SECURITY_NAME_ABBR,TRADE_DATE,LEVEL2_LIST_CODE,LEVEL2_LIST_NAME,CLOSE_PRICE,VOLUME,"
    "AVERAGE_20DAY,DAYS,HOLD_NUM,END_DATE";
constexpr std::array<RiskBoardKind, 4> kTradeRiskKinds{{
    {"RPT_DELIST_RISK_TRADE", "001001", kTradeColumns, "-1,1", "VOLUME,SECUCODE"},
    {"RPT_DELIST_RISK_TRADE", "001002", kTradeColumns, "-1,1", "DAYS,SECUCODE"},
    {"RPT_DELIST_RISK_TRADE", "001003", kTradeColumns, "-1,1", "DAYS,SECUCODE"},
    {"RPT_DELIST_RISK_TRADE", "001004", kTradeColumns, "-1,1", "HOLD_NUM,SECUCODE"},
}};

std::string RiskListHeaders(const Endpoints& endpoints) {
  return HeaderLines({"Host: " + HostOf(endpoints.dataCenterBase), "Origin: " + endpoints.riskPageBase,
                      "Referer: " + endpoints.riskPageBase + "/", std::string("User-Agent: ") + kChrome133Agent});
}

std::string RiskListUrl(const Endpoints& endpoints, const RiskBoardKind& k, int page) {
  return endpoints.dataCenterBase + kDataCenterPath + "?reportName=" + k.report + "&columns=" + k.columns +
         "&filter=(LEVEL2_LIST_CODE=%22" + k.level2Code + "%22)&pageNumber=" + std::to_string(page) +
         "&pageSize=500&sortTypes=" + k.sortTypes + "&sortColumns=" + k.sortColumns + "&source=SECURITIES&client=APP";
}

}  // namespace

std::string BrowserHeaders(std::string_view page) {
  return HeaderLines({std::string("User-Agent: ") + kBrowserAgent, kBrowserHints,
                      "Accept-Language: zh-CN,zh;q=0.9", "Referer: " + std::string(page)});
}

std::string SecuCode(std::string_view stockCode) {
  std::string code(stockCode);
  if (code.starts_with('0') || code.starts_with('3')) {
    return code + ".SZ";
  }
  return code + (code.starts_with('9') ? ".BJ" : ".SH");
}

int MarketCode(std::string_view stockCode) {
  return stockCode.starts_with('0') || stockCode.starts_with('3') || stockCode.starts_with('9') ? 0 : 1;
}

ServiceRequest AnnouncementListRequest(const Endpoints& endpoints, std::string_view stockCode, int pageSize,
                                       int pageIndex) {
  std::string url = WithScheme(endpoints.announcementListBase, "http") + "/api/security/ann?sr=-1&page_size=" +
                    std::to_string(pageSize) + "&page_index=" + std::to_string(pageIndex) +
                    "&ann_type=A&client_source=web&stock_list=" + QueryList(stockCode) + "&f_node=0&s_node=0";
  return Get(FetchOperation::RequestObject, std::move(url), AnnouncementHeaders(endpoints), 3);
}

ServiceRequest RiskWarningAnnRequest(const Endpoints& endpoints, int pageIndex) {
  std::string url = endpoints.announcementListBase + "/api/security/ann?sr=-1&page_size=100&page_index=" +
                    std::to_string(pageIndex) +
                    "&ann_type=SHA%2CCYB%2CSZA%2CBJA%2CINV&client_source=web&f_node=0&s_node=0";
  std::string headers =
      AnnouncementHeaders(endpoints) + "\r\nReferer: " + endpoints.dataNoticesBase + "/notices/hsa/3.html";
  return Get(FetchOperation::RequestObject, std::move(url), std::move(headers), 3);
}

ServiceRequest NewsListRequest(const Endpoints& endpoints, std::string_view stockCode, MarketTime now) {
  std::string url = WithScheme(endpoints.newsListBase, "http") +
                    "/comm/wap/getListInfo?cb=callback&client=wap&type=1&mTypeAndCode=" + QueryValue(QuoteSecId(stockCode)) +
                    "&pageSize=20&pageIndex=1&_=" + UnixTimeText(now, false, false);
  return Get(FetchOperation::RequestObject, std::move(url), BrowserHeaders(endpoints.quotePageBase + "/"));
}

ServiceRequest CoreThemeQuery(const Endpoints& endpoints, std::string_view stockCode) {
  std::string url =
      endpoints.dataCenterBase + kDataCenterPath +
      "?reportName=RPT_F10_CORETHEME_BOARDTYPE"
      "&columns=SECUCODE%2CSECURITY_CODE%2CSECURITY_NAME_ABBR%2CNEW_BOARD_CODE%2CBOARD_NAME%2CSELECTED_BOARD_REASON"
      "%2CIS_PRECISE%2CBOARD_RANK%2CBOARD_YIELD%2CDERIVE_BOARD_CODE"
      "&quoteColumns=f3~05~NEW_BOARD_CODE~BOARD_YIELD"
      "&filter=(SECUCODE%3D%22" +
      QueryValue(SecuCode(stockCode)) +
      "%22)(IS_PRECISE%3D%221%22)"
      "&pageNumber=1&pageSize=&sortTypes=1&sortColumns=BOARD_RANK&source=HSF10&client=PC&v=" +
      endpoints.coreThemeV;
  return Get(FetchOperation::RequestObject, std::move(url), BrowserHeaders(endpoints.f10PageBase + "/"));
}

ServiceRequest MainIndicatorQuery(const Endpoints& endpoints, std::string_view stockCode) {
  std::string url =
      endpoints.dataCenterBase + kDataCenterPath +
      "?reportName=RPT_MAININDICATOR_REPORT"
      "&columns=SECUCODE%2CSECURITY_CODE%2CSECURITY_NAME_ABBR%2CORG_CODE%2CREPORT_DATE%2CDATE_TYPE_CODE%2CDATE_TYPE"
      "%2CIS_NEW%2CPARENTNETPROFIT%2CYEAR%2CPARENTNETPROFIT_RATIO%2CTOTALOPERATEREVE%2CKCFJCXSYJLR%2CROE%2CXSMLL"
      "%2CEPS%2CBPS%2CMGJYXJJE%2CPARENTNETPROFIT_RATIO%2CTOTALOPERATEREVE_RATIO%2CKCFJCXSYJLR_RATIO%2CROE_RATIO"
      "%2CXSMLL_RATIO%2CEPS_RATIO%2CBPS_RATIO%2CMGJYXJJE_RATIO%2CYEAR"
      "&filter=(SECUCODE%3D%22" +
      QueryValue(SecuCode(stockCode)) +
      "%22)((DATE_TYPE_CODE%3D%22004%22)(%7C(IS_NEW%3D%221%22)))"
      "&client=APP&source=INTLSECURITIES&pageNumber=1&pageSize=200&sortTypes=-1&sortColumns=REPORT_DATE&rdm=" +
      endpoints.mainIndicatorRdm + "&v=" + endpoints.mainIndicatorV;
  std::string headers = HeaderLines({"Host: " + HostOf(endpoints.dataCenterBase),
                                     "Origin: " + endpoints.mobileF10Base,
                                     std::string("User-Agent: ") + kSogou94Agent,
                                     "Referer: " + endpoints.mobileF10Base + "/"});
  return Get(FetchOperation::RequestObject, std::move(url), std::move(headers), 3);
}

ServiceRequest ForecastQuery(const Endpoints& endpoints, std::string_view stockCode) {
  std::string url = endpoints.dataCenterWebBase +
                    "/api/data/v1/get?sortColumns=REPORT_DATE&sortTypes=-1&pageSize=4&pageNumber=1&columns=ALL"
                    "&filter=(SECURITY_CODE%3D%22" +
                    QueryValue(stockCode) + "%22)&reportName=RPT_PUBLIC_OP_NEWPREDICT";
  std::string headers = HeaderLines({"Host: " + HostOf(endpoints.dataCenterWebBase), "Upgrade-Insecure-Requests: 1",
                                     std::string("User-Agent: ") + kSogou80Agent});
  return Get(FetchOperation::RequestObject, std::move(url), std::move(headers), 3);
}

ServiceRequest PopularityRankQuery(const Endpoints& endpoints, std::string_view stockCode) {
  // {"appKey":"","client":"wap","method":"qgqm","args":{..."stockCodeWithoutMarket":"<code>","marketCode":<n>}},
  // encoded the way the service's own page sends it.
  std::string data =
      "%7B%22appKey%22%3A%22%22%2C%22client%22%3A%22wap%22%2C%22method%22%3A%22qgqm%22%2C%22args%22%3A%7B"
      "%22fundId%22%3A%22%22%2C%22hkFundId%22%3A%22%22%2C%22uid%22%3A%22%22%2C%22customerId%22%3A%22%22%2C"
      "%22custid%22%3A%22%22%2C%22pageId%22%3A%22Stock_quotes_page%22%2C%22positions%22%3A"
      "%22Stock_quotes_page_gbxf_text%22%2C%22stockCodeWithoutMarket%22%3A%22%s%22%2C%22marketCode%22%3A%s%7D%7D";
  std::size_t next = FillPlaceholder(data, 0, JsonStringValue(stockCode));
  FillPlaceholder(data, next, std::to_string(MarketCode(stockCode)));
  std::string url = endpoints.companyInfoBase + "/api/data/companyinfo?data=" + data + "&t=" + endpoints.popularityT;
  // Asked from the mobile quote page; a stock it does not rank gets an empty
  // answer, which is its "no data".
  ServiceRequest r = Get(FetchOperation::RequestObject, std::move(url), BrowserHeaders(endpoints.mobileF10Base + "/"));
  r.emptyIsAnswer = true;
  return r;
}

ServiceRequest RiskBoardRequest(const Endpoints& endpoints, int kind) {
  std::string headers = RiskListHeaders(endpoints);
  if (kind < 1 || kind > kRiskBoardKindCount) {
    return Get(FetchOperation::Inet, {}, std::move(headers));
  }
  std::string url = RiskListUrl(endpoints, kRiskBoardKinds[static_cast<std::size_t>(kind - 1)], 1);
  if (kind != kRiskBoardOpeningKind) {
    url += "&";
  }
  return Get(FetchOperation::Inet, std::move(url), std::move(headers));
}

ServiceRequest DelistRiskListRequest(const Endpoints& endpoints, std::string_view level2Code, int page) {
  std::string headers = RiskListHeaders(endpoints);
  // Only the delisting-risk family: the board's market-value and other-risk
  // lists say nothing of why a stock is under treatment.
  const auto delisting = [&](const RiskBoardKind& k) {
    const std::string_view code = k.level2Code;
    return code == level2Code && (code.starts_with("001") || code.starts_with("002") || code.starts_with("003"));
  };
  const auto board = std::find_if(kRiskBoardKinds.begin(), kRiskBoardKinds.end(), delisting);
  const auto trade = std::find_if(kTradeRiskKinds.begin(), kTradeRiskKinds.end(), delisting);
  const RiskBoardKind* kind = board != kRiskBoardKinds.end() ? &*board : trade != kTradeRiskKinds.end() ? &*trade : nullptr;
  if (!kind) {
    return Get(FetchOperation::Inet, {}, std::move(headers));
  }
  return Get(FetchOperation::Inet, RiskListUrl(endpoints, *kind, std::max(page, 1)) + "&", std::move(headers));
}

ServiceRequest KlineHistoryRequest(const Endpoints& endpoints, std::string_view stockCode, MarketTime now) {
  std::string url = endpoints.historyBase + "/api/qt/stock/kline/get?cb=&secid=" + QueryValue(QuoteSecId(stockCode)) +
                    "&ut=" + endpoints.quoteToken +
                    "&fields1=f1%2Cf2%2Cf3%2Cf4%2Cf5%2Cf6&fields2=f51%2Cf52%2Cf53%2Cf54%2Cf55%2Cf56%2Cf57%2Cf58%2Cf59"
                    "%2Cf60%2Cf61&klt=101&fqt=1&end=20500101&lmt=120&_=" +
                    UnixTimeText(now, false, false);
  return Get(FetchOperation::Inet, std::move(url), BrowserHeaders(endpoints.quotePageBase + "/"));
}

ServiceRequest DailyChartPicRequest(const Endpoints& endpoints, std::string_view stockCode, MarketTime now) {
  std::string url = WithScheme(endpoints.klinePictureBase, "http") + "/GetPic.aspx?nid=" + QueryValue(QuoteSecId(stockCode)) +
                    "&type=&unitWidth=-4&ef=&formula=MACD&imageType=KXL&_=" + UnixTimeText(now, false, false);
  // The picture service serves only requests that seem to come from a quote
  // page; any page of the quote site will do.
  std::string headers = HeaderLines({"Host: " + HostOf(endpoints.klinePictureBase),
                                     "Referer: " + WithScheme(endpoints.quotePageBase, "http") + "/bond/sh113525.html",
                                     std::string("User-Agent: ") + kSogou80Agent});
  return Get(FetchOperation::RequestObject, std::move(url), std::move(headers));
}

ServiceRequest WebhookPostRequest(std::string_view address, std::string_view jsonBodyUtf8) {
  ServiceRequest r =
      Get(FetchOperation::Inet, std::string(address), "Content-Type: application/json\r\nAccept: application/json");
  r.request.method = HttpMethod::Post;
  r.request.body = std::string(jsonBodyUtf8);
  return r;
}

ServiceRequest CourtSearchRequest(const Endpoints& endpoints, std::string_view searchText, std::string_view cookies) {
  std::string headers = HeaderLines({"Host: " + HostOf(endpoints.courtBase), "Origin: " + endpoints.courtBase,
                                     "Referer: " + endpoints.courtBase + "/pcajxxw/searchKey/qzss?ssfs=1",
                                     std::string("User-Agent: ") + kSogou94Agent, "X-Requested-With: XMLHttpRequest",
                                     "Content-Type: application/json"});
  ServiceRequest r =
      Get(FetchOperation::WinHttp, endpoints.courtBase + "/pcajxxw/searchKey/gjsslb", std::move(headers));
  r.request.method = HttpMethod::Post;
  // The site's search form as JSON; "380" marks where the search text goes.
  // The text is escaped as a JSON string, so a quote in a company name cannot
  // change the form.
  std::string escaped = nlohmann::json(std::string(searchText)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  r.request.body = ReplacePairs(
      R"({"pageNum":1,"search":"380","fbrlx":null,"fbr":null,"ajlx":"999","nrlb":"999","fbkssj":null,"fbjssj":null})",
      {{"\"380\"", escaped}});
  r.request.cookies = std::string(cookies);
  return r;
}

std::string PdfAddress(const Endpoints& endpoints, std::string_view artCode) {
  // The art code comes from a server's answer: encoded, it cannot leave its
  // place in the path nor start a query.
  return endpoints.pdfBase + "/pdf/H2_" + UrlPathSegment(artCode) + "_1.pdf";
}

}  // namespace kestrova
