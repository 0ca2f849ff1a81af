#include "common/EastMoneyRequests.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "common/AtomicFile.h"
#include "common/BatchQuotes.h"

namespace kestrova {
namespace {

constexpr char kSogou80[] =
    "User-Agent: Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/80.0.3987.87 "
    "Safari/537.36 SE 2.X MetaSr 1.0";
constexpr char kSogou94[] =
    "User-Agent: Mozilla/5.0 (Windows NT 10.0; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/94.0.4606.71 "
    "Safari/537.36 SE 2.X MetaSr 1.0";

struct Expected {
  Expected(std::string url, std::string headers = {}, HttpMethod method = HttpMethod::Get,
           FetchOperation operation = FetchOperation::RequestObject, int timeoutSeconds = 0, std::string body = {},
           std::string cookies = {})
      : url(std::move(url)),
        headers(std::move(headers)),
        method(method),
        operation(operation),
        timeoutSeconds(timeoutSeconds),
        body(std::move(body)),
        cookies(std::move(cookies)) {}

  std::string url;
  std::string headers;
  HttpMethod method;
  FetchOperation operation;
  int timeoutSeconds;
  std::string body;
  std::string cookies;
};

struct Case {
  const char* name;
  ServiceRequest actual;
  Expected expected;
};

void ExpectRequests(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FetchRequest& r = c.actual.request;
    EXPECT_EQ(r.url, c.expected.url);
    EXPECT_EQ(r.headers, c.expected.headers);
    EXPECT_EQ(r.method, c.expected.method);
    EXPECT_EQ(c.actual.operation, c.expected.operation);
    EXPECT_EQ(r.timeoutSeconds, c.expected.timeoutSeconds);
    EXPECT_EQ(r.body, c.expected.body);
    EXPECT_EQ(r.cookies, c.expected.cookies);
  }
}

MarketTime Now() { return MakeMarketTime(2026, 12, 14, 9, 30, 0) + std::chrono::milliseconds(250); }

TEST(EastMoneyRequestsTest, AnnouncementAndNewsLists) {
  Endpoints e;
  Endpoints loopback;
  loopback.announcementListBase = "https://127.0.0.1:8443";
  const std::string announcementHeaders =
      std::string("Host: np-anotice-stock.eastmoney.com\r\nUpgrade-Insecure-Requests: 1\r\n") + kSogou80;
  ExpectRequests({
      {"stock announcements",
       AnnouncementListRequest(e, "600123", 50, 2),
       {"http://np-anotice-stock.eastmoney.com/api/security/ann?sr=-1&page_size=50&page_index=2&ann_type=A"
        "&client_source=web&stock_list=600123&f_node=0&s_node=0",
        announcementHeaders, HttpMethod::Get, FetchOperation::RequestObject, 3}},
      {"stock announcements, loopback base keeps its port",
       AnnouncementListRequest(loopback, "000001", 40, 1),
       {"http://127.0.0.1:8443/api/security/ann?sr=-1&page_size=40&page_index=1&ann_type=A&client_source=web"
        "&stock_list=000001&f_node=0&s_node=0",
        std::string("Host: 127.0.0.1:8443\r\nUpgrade-Insecure-Requests: 1\r\n") + kSogou80, HttpMethod::Get,
        FetchOperation::RequestObject, 3}},
      {"risk warnings",
       RiskWarningAnnRequest(e, 7),
       {"https://np-anotice-stock.eastmoney.com/api/security/ann?sr=-1&page_size=100&page_index=7"
        "&ann_type=SHA%2CCYB%2CSZA%2CBJA%2CINV&client_source=web&f_node=0&s_node=0",
        announcementHeaders + "\r\nReferer: https://data.eastmoney.com/notices/hsa/3.html", HttpMethod::Get,
        FetchOperation::RequestObject, 3}},
      {"news list",
       NewsListRequest(e, "000001", Now()),
       {"http://np-listapi.eastmoney.com/comm/wap/getListInfo?cb=callback&client=wap&type=1&mTypeAndCode=0.000001"
        "&pageSize=20&pageIndex=1&_=1797211800250",
        BrowserHeaders("https://quote.eastmoney.com/")}},
  });
}

TEST(EastMoneyRequestsTest, DataCenterAndCompanyInfoQueries) {
  Endpoints e;
  ExpectRequests({
      {"core themes",
       CoreThemeQuery(e, "300123"),
       {"https://datacenter.eastmoney.com/securities/api/data/v1/get?reportName=RPT_F10_CORETHEME_BOARDTYPE"
        "&columns=SECUCODE%2CSECURITY_CODE%2CSECURITY_NAME_ABBR%2CNEW_BOARD_CODE%2CBOARD_NAME"
        "%2CSELECTED_BOARD_REASON%2CIS_PRECISE%2CBOARD_RANK%2CBOARD_YIELD%2CDERIVE_BOARD_CODE"
        "&quoteColumns=f3~05~NEW_BOARD_CODE~BOARD_YIELD&filter=(SECUCODE%3D%22300123.SZ%22)(IS_PRECISE%3D%221%22)"
        "&pageNumber=1&pageSize=&sortTypes=1&sortColumns=BOARD_RANK&source=HSF10&client=PC&v=027453498632452093",
        BrowserHeaders("https://emweb.securities.eastmoney.com/")}},
      {"main indicators",
       MainIndicatorQuery(e, "920001"),
       {"https://datacenter.eastmoney.com/securities/api/data/v1/get?reportName=RPT_MAININDICATOR_REPORT"
        "&columns=SECUCODE%2CSECURITY_CODE%2CSECURITY_NAME_ABBR%2CORG_CODE%2CREPORT_DATE%2CDATE_TYPE_CODE"
        "%2CDATE_TYPE%2CIS_NEW%2CPARENTNETPROFIT%2CYEAR%2CPARENTNETPROFIT_RATIO%2CTOTALOPERATEREVE%2CKCFJCXSYJLR"
        "%2CROE%2CXSMLL%2CEPS%2CBPS%2CMGJYXJJE%2CPARENTNETPROFIT_RATIO%2CTOTALOPERATEREVE_RATIO%2CKCFJCXSYJLR_RATIO"
        "%2CROE_RATIO%2CXSMLL_RATIO%2CEPS_RATIO%2CBPS_RATIO%2CMGJYXJJE_RATIO%2CYEAR"
        "&filter=(SECUCODE%3D%22920001.BJ%22)((DATE_TYPE_CODE%3D%22004%22)(%7C(IS_NEW%3D%221%22)))"
        "&client=APP&source=INTLSECURITIES&pageNumber=1&pageSize=200&sortTypes=-1&sortColumns=REPORT_DATE"
        "&rdm=Kx9_6E0B3F2A9C1D4E7F8A5B2C0D9E3F1A47&v=05734290812763519",
        std::string("Host: datacenter.eastmoney.com\r\nOrigin: https://emh5.eastmoney.com\r\n") + kSogou94 +
            "\r\nReferer: https://emh5.eastmoney.com/",
        HttpMethod::Get, FetchOperation::RequestObject, 3}},
      {"forecasts",
       ForecastQuery(e, "600123"),
       {"https://datacenter-web.eastmoney.com/api/data/v1/get?sortColumns=REPORT_DATE&sortTypes=-1&pageSize=4"
        "&pageNumber=1&columns=ALL&filter=(SECURITY_CODE%3D%22600123%22)&reportName=RPT_PUBLIC_OP_NEWPREDICT",
        std::string("Host: datacenter-web.eastmoney.com\r\nUpgrade-Insecure-Requests: 1\r\n") + kSogou80,
        HttpMethod::Get, FetchOperation::RequestObject, 3}},
      {"popularity, Shanghai",
       PopularityRankQuery(e, "600123"),
       {"https://eminterservice.securities.eastmoney.com/api/data/companyinfo?data=%7B%22appKey%22%3A%22%22"
        "%2C%22client%22%3A%22wap%22%2C%22method%22%3A%22qgqm%22%2C%22args%22%3A%7B%22fundId%22%3A%22%22"
        "%2C%22hkFundId%22%3A%22%22%2C%22uid%22%3A%22%22%2C%22customerId%22%3A%22%22%2C%22custid%22%3A%22%22"
        "%2C%22pageId%22%3A%22Stock_quotes_page%22%2C%22positions%22%3A%22Stock_quotes_page_gbxf_text%22"
        "%2C%22stockCodeWithoutMarket%22%3A%22600123%22%2C%22marketCode%22%3A1%7D%7D&t=0.5482093751093214",
        BrowserHeaders("https://emh5.eastmoney.com/")}},
      {"popularity, Shenzhen",
       PopularityRankQuery(e, "000001"),
       {"https://eminterservice.securities.eastmoney.com/api/data/companyinfo?data=%7B%22appKey%22%3A%22%22"
        "%2C%22client%22%3A%22wap%22%2C%22method%22%3A%22qgqm%22%2C%22args%22%3A%7B%22fundId%22%3A%22%22"
        "%2C%22hkFundId%22%3A%22%22%2C%22uid%22%3A%22%22%2C%22customerId%22%3A%22%22%2C%22custid%22%3A%22%22"
        "%2C%22pageId%22%3A%22Stock_quotes_page%22%2C%22positions%22%3A%22Stock_quotes_page_gbxf_text%22"
        "%2C%22stockCodeWithoutMarket%22%3A%22000001%22%2C%22marketCode%22%3A0%7D%7D&t=0.5482093751093214",
        BrowserHeaders("https://emh5.eastmoney.com/")}},
  });
  EXPECT_EQ(SecuCode("830799"), "830799.SH");
  EXPECT_EQ(MarketCode("920001"), 0);
  EXPECT_TRUE(PopularityRankQuery(e, "600123").emptyIsAnswer) << "a stock it does not rank answers empty";
  EXPECT_FALSE(CoreThemeQuery(e, "600123").emptyIsAnswer);
}

TEST(EastMoneyRequestsTest, BrowserHeaderLines) {
  EXPECT_EQ(BrowserHeaders("https://quote.eastmoney.com/"),
            "User-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
            "Chrome/142.0.0.0 Safari/537.36\r\n"
            "sec-ch-ua: \"Chromium\";v=\"142\", \"Google Chrome\";v=\"142\", \"Not_A Brand\";v=\"99\"\r\n"
            "sec-ch-ua-mobile: ?0\r\nsec-ch-ua-platform: \"Windows\"\r\n"
            "Accept-Language: zh-CN,zh;q=0.9\r\nReferer: https://quote.eastmoney.com/");
}

constexpr char kFinancial[] =
    "SECUCODE,SECURITY_CODE,SECURITY_NAME_ABBR,REPORT_DATE,LEVEL2_LIST_CODE,LEVEL2_LIST_NAME,OPERATE_INCOME,"
    "TOTAL_PROFIT,NETPROFIT,DEDUCT_NETPROFIT,NET_ASSETS,PRE_NET_ASSETS,OSOPINION_TYPE,ACCOUNTFIRM_NAME";
constexpr char kConduct[] =
    "SECUCODE,SECURITY_CODE,SECURITY_NAME_ABBR,LEVEL2_LIST_CODE,LEVEL2_LIST_NAME,VIOLATE_NOTICE_DATE,SOLVE_ORG,"
    "VIOLATE_TYPE,PLAN_PUBLISH_DATE,RECOMBI_PROCESS,HOLDER_NAME,NONBUSINESS_FO_BALANCE,NONBUSINESS_RATIO";
constexpr char kMarketValue[] =
    "SECUCODE,SECURITY_CODE,SECURITY_NAME_ABBR,TRADE_DATE,LEVEL1_LIST_CODE,LEVEL1_LIST_NAME,LEVEL2_LIST_CODE,"
    "LEVEL2_LIST_NAME,MRAKET_CODE,IS_ST,INDEX_NAME,FORWARD_CHANGE_20DAYS,ADJ_CHANGE_20DAYS,FORWARD_CLOSE_PRICE,"
    "ADJ_CLOSE_PRICE,BVPS,FORWARD_HIGH_CLOSEPRICE,ADJ_HIGH_CLOSEPRICE,NEW_CLOSE_RATE,BELONG_INDUSTRY,PB_MRQ,"
    "ADJ_CLOSE_PRICE";
constexpr char kOtherRisk[] =
    "LEVEL1_LIST_CODE,LEVEL1_LIST_NAME,LEVEL2_LIST_CODE,LEVEL2_LIST_NAME,SECUCODE,SECURITY_CODE,SECURITY_NAME_ABBR,"
    "COLLA_BALANCE,COLLA_BALANCE_RATIO,REPORT_DATE,IN_CONTROL_AUDIT,IN_CONTROL_ACCFIRM,DIVIDEND_3YEAR,DIV_NET_RATIO,"
    "HOLDER_NAME,HOLDER_NAME,NONBUSINESS_FO_BALANCE,NONBUSINESS_RATIO";
constexpr char kSoonDelisting[] =
    "LEVEL1_LIST_CODE,LEVEL1_LIST_NAME,LEVEL2_LIST_CODE,LEVEL2_LIST_NAME,SECUCODE,SECURITY_CODE,SECURITY_NAME_ABBR,"
    "CHANGE_DATE,NOTICE_DATE";

TEST(EastMoneyRequestsTest, RiskBoardKinds) {
  Endpoints e;
  const std::string headers =
      "Host: datacenter.eastmoney.com\r\nOrigin: https://emweb.securities.eastmoney.com\r\n"
      "Referer: https://emweb.securities.eastmoney.com/\r\nUser-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) "
      "AppleWebKit/537.36 (KHTML, like Gecko) Chrome/133.0.0.0 Safari/537.36";

  // A few kinds written out whole.
  ExpectRequests({
      {"kind 1",
       RiskBoardRequest(e, 1),
       {"https://datacenter.eastmoney.com/securities/api/data/v1/get?reportName=RPT_DELIST_RISK_FINANCENEWEST"
        "&columns=SECUCODE,SECURITY_CODE,SECURITY_NAME_ABBR,REPORT_DATE,LEVEL2_LIST_CODE,LEVEL2_LIST_NAME,"
        "OPERATE_INCOME,TOTAL_PROFIT,NETPROFIT,DEDUCT_NETPROFIT,NET_ASSETS,PRE_NET_ASSETS,OSOPINION_TYPE,"
        "ACCOUNTFIRM_NAME&filter=(LEVEL2_LIST_CODE=%22002001%22)&pageNumber=1&pageSize=500&sortTypes=1,-1"
        "&sortColumns=DEDUCT_NETPROFIT,SECUCODE&source=SECURITIES&client=APP&",
        headers, HttpMethod::Get, FetchOperation::Inet, 0}},
      {"kind 4",
       RiskBoardRequest(e, 4),
       {"https://datacenter.eastmoney.com/securities/api/data/v1/get?reportName=RPT_DELIST_RISK_SPECIFICATION"
        "&columns=SECUCODE,SECURITY_CODE,SECURITY_NAME_ABBR,LEVEL2_LIST_CODE,LEVEL2_LIST_NAME,VIOLATE_NOTICE_DATE,"
        "SOLVE_ORG,VIOLATE_TYPE,PLAN_PUBLISH_DATE,RECOMBI_PROCESS,HOLDER_NAME,NONBUSINESS_FO_BALANCE,"
        "NONBUSINESS_RATIO&filter=(LEVEL2_LIST_CODE=%22003001%22)&pageNumber=1&pageSize=500&sortTypes=-1,1"
        "&sortColumns=VIOLATE_NOTICE_DATE,SECUCODE&source=SECURITIES&client=APP",
        headers, HttpMethod::Get, FetchOperation::Inet, 0}},
      {"kind 14",
       RiskBoardRequest(e, 14),
       {"https://datacenter.eastmoney.com/securities/api/data/v1/get?reportName=RPT_F10_REMIND_SOONDELIST"
        "&columns=LEVEL1_LIST_CODE,LEVEL1_LIST_NAME,LEVEL2_LIST_CODE,LEVEL2_LIST_NAME,SECUCODE,SECURITY_CODE,"
        "SECURITY_NAME_ABBR,CHANGE_DATE,NOTICE_DATE&filter=(LEVEL2_LIST_CODE=%22005001%22)&pageNumber=1"
        "&pageSize=500&sortTypes=-1,1&sortColumns=CHANGE_DATE,SECUCODE&source=SECURITIES&client=APP&",
        headers, HttpMethod::Get, FetchOperation::Inet, 0}},
  });

  // Every kind's row.
  struct Row {
    int kind;
    const char* report;
    const char* code;
    const char* columns;
    const char* sortTypes;
    const char* sortColumns;
  };
  const Row rows[] = {
      {1, "RPT_DELIST_RISK_FINANCENEWEST", "002001", kFinancial, "1,-1", "DEDUCT_NETPROFIT,SECUCODE"},
      {2, "RPT_DELIST_RISK_FINANCENEWEST", "002002", kFinancial, "1,-1", "NET_ASSETS,SECUCODE"},
      {3, "RPT_DELIST_RISK_FINANCE", "002003", kFinancial, "1,-1", "OSOPINION_TYPE,SECUCODE"},
      {4, "RPT_DELIST_RISK_SPECIFICATION", "003001", kConduct, "-1,1", "VIOLATE_NOTICE_DATE,SECUCODE"},
      {5, "RPT_DELIST_RISK_SPECIFICATION", "003002", kConduct, "-1,1", "PLAN_PUBLISH_DATE,SECUCODE"},
      {6, "RPT_DELIST_RISK_SPECIFICATION", "003003", kConduct, "-1,1", "NONBUSINESS_FO_BALANCE,SECUCODE"},
      {7, "RPT_RISK_MARKETCAP", "006003", kMarketValue, "-1,1", "BVPS,SECUCODE"},
      {8, "RPT_RISK_MARKETCAP", "006002", kMarketValue, "-1,1", "FORWARD_CLOSE_PRICE,SECUCODE"},
      {9, "RPT_RISK_MARKETCAP", "006001", kMarketValue, "-1,1", "FORWARD_CLOSE_PRICE,SECUCODE"},
      {10, "RPT_F10_REMIND_OTHERRISK", "004002", kOtherRisk, "-1,1", "COLLA_BALANCE,SECUCODE"},
      {11, "RPT_F10_REMIND_OTHERRISK", "004003", kOtherRisk, "1,-1", "IN_CONTROL_AUDIT,SECUCODE"},
      {12, "RPT_F10_REMIND_OTHERRISK", "004004", kOtherRisk, "1,-1", "DIVIDEND_3YEAR,SECUCODE"},
      {13, "RPT_F10_REMIND_OTHERRISK", "004001", kOtherRisk, "-1,1", "NONBUSINESS_FO_BALANCE,SECUCODE"},
      {14, "RPT_F10_REMIND_SOONDELIST", "005001", kSoonDelisting, "-1,1", "CHANGE_DATE,SECUCODE"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    ServiceRequest r = RiskBoardRequest(e, row.kind);
    EXPECT_EQ(r.request.url, std::string("https://datacenter.eastmoney.com/securities/api/data/v1/get?reportName=") +
                                 row.report + "&columns=" + row.columns + "&filter=(LEVEL2_LIST_CODE=%22" + row.code +
                                 "%22)&pageNumber=1&pageSize=500&sortTypes=" + row.sortTypes +
                                 "&sortColumns=" + row.sortColumns + "&source=SECURITIES&client=APP" +
                                 (row.kind == 4 ? "" : "&"));
    EXPECT_EQ(r.request.headers, headers);
    EXPECT_EQ(r.operation, FetchOperation::Inet);
  }
  EXPECT_EQ(RiskBoardRequest(e, 0).request.url, "");
  EXPECT_EQ(RiskBoardRequest(e, 15).request.url, "");
}

TEST(EastMoneyRequestsTest, QuotesHistoryAndChart) {
  Endpoints e;
  ExpectRequests({
      {"batched quotes: one request for every code, what is no code left out",
       BatchQuoteRequest(e, {"600123", "000001", "12345", "920001"}),
       {"https://push2.eastmoney.com/api/qt/ulist.np/get?fltt=2&invt=2&secids=1.600123,0.000001,0.920001"
        "&fields=f2,f3,f4,f5,f6,f8,f12,f13,f14,f15,f16,f17,f18&ut=fa5fd1943c7b386f172d6893dbfba10b",
        BrowserHeaders("https://quote.eastmoney.com/"), HttpMethod::Get, FetchOperation::RequestObject, 3}},
      {"daily K-lines",
       KlineHistoryRequest(e, "300123", Now()),
       {"https://push2his.eastmoney.com/api/qt/stock/kline/get?cb=&secid=0.300123"
        "&ut=fa5fd1943c7b386f172d6893dbfba10b&fields1=f1%2Cf2%2Cf3%2Cf4%2Cf5%2Cf6"
        "&fields2=f51%2Cf52%2Cf53%2Cf54%2Cf55%2Cf56%2Cf57%2Cf58%2Cf59%2Cf60%2Cf61&klt=101&fqt=1&end=20500101"
        "&lmt=120&_=1797211800250",
        BrowserHeaders("https://quote.eastmoney.com/"), HttpMethod::Get, FetchOperation::Inet, 0}},
      {"daily chart picture",
       DailyChartPicRequest(e, "920001", Now()),
       {"http://webquoteklinepic.eastmoney.com/GetPic.aspx?nid=0.920001&type=&unitWidth=-4&ef=&formula=MACD"
        "&imageType=KXL&_=1797211800250",
        std::string("Host: webquoteklinepic.eastmoney.com\r\n"
                    "Referer: http://quote.eastmoney.com/bond/sh113525.html\r\n") +
            kSogou80,
        HttpMethod::Get, FetchOperation::RequestObject, 0}},
  });
}

TEST(EastMoneyRequestsTest, WebhookAndCourtPosts) {
  Endpoints e;
  const std::string message = "{\r\n    \"msg_type\": \"text\",\r\n    \"content\": {\"text\": \"重整 380\"}\r\n}";
  ExpectRequests({
      {"webhook",
       WebhookPostRequest("https://open.feishu.cn/open-apis/bot/v2/hook/abc", message),
       {"https://open.feishu.cn/open-apis/bot/v2/hook/abc",
        "Content-Type: application/json\r\nAccept: application/json", HttpMethod::Post, FetchOperation::Inet, 0,
        message}},
      {"court search",
       CourtSearchRequest(e, "*ST海华", "JSESSIONID=42; acw_tc=7"),
       {"https://pccz.court.gov.cn/pcajxxw/searchKey/gjsslb",
        "Host: pccz.court.gov.cn\r\nOrigin: https://pccz.court.gov.cn\r\n"
        "Referer: https://pccz.court.gov.cn/pcajxxw/searchKey/qzss?ssfs=1\r\n" +
            std::string(kSogou94) + "\r\nX-Requested-With: XMLHttpRequest\r\nContent-Type: application/json",
        HttpMethod::Post, FetchOperation::WinHttp, 0,
        R"({"pageNum":1,"search":"*ST海华","fbrlx":null,"fbr":null,"ajlx":"999","nrlb":"999","fbkssj":null,"fbjssj":null})",
        "JSESSIONID=42; acw_tc=7"}},
  });
  EXPECT_EQ(CourtSearchRequest(e, "甲\"乙\\", "").request.body,
            R"({"pageNum":1,"search":"甲\"乙\\","fbrlx":null,"fbr":null,"ajlx":"999","nrlb":"999","fbkssj":null,"fbjssj":null})")
      << "a quote in the search text stays inside the search string";
  EXPECT_EQ(PdfAddress(e, "AN202612141234567890"), "https://pdf.dfcfw.com/pdf/H2_AN202612141234567890_1.pdf");
}

TEST(EastMoneyRequestsTest, EndpointsCarryTokensAndPageHosts) {
  Endpoints defaults;
  EXPECT_TRUE(std::regex_match(defaults.quoteToken, std::regex("[0-9a-f]{32}")));
  EXPECT_TRUE(std::regex_match(defaults.mainIndicatorRdm, std::regex(".{3}_[0-9A-F]{32}")));
  EXPECT_TRUE(std::regex_match(defaults.mainIndicatorV, std::regex("[0-9]{17}")));
  EXPECT_TRUE(std::regex_match(defaults.coreThemeV, std::regex("[0-9]{18}")));
  EXPECT_TRUE(std::regex_match(defaults.popularityT, std::regex("0\\.[0-9]+")));
  EXPECT_EQ(defaults.visitorCookie.size(), 517u);

  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("kestrova-endpoints-" + std::to_string(::getpid()) + ".ini");
  ASSERT_TRUE(WriteFileAtomically(file,
                                  "[endpoints]\r\n"
                                  "mobile_f10_base=http://127.0.0.1:9001/\r\n"
                                  "risk_page_base=http://127.0.0.1:9002\r\n"
                                  "data_notices_base=http://127.0.0.1:9003\r\n"
                                  "quote_page_base=http://127.0.0.1:9004\r\n"
                                  "maker_site_origin=https://maker.example.com\r\n"
                                  "[tokens]\r\n"
                                  "quote_token=0123456789abcdef0123456789abcdef\r\n"
                                  "visitor_cookie=a=1; b=2\r\n"
                                  "main_indicator_rdm=abc_0123456789ABCDEF0123456789ABCDEF\r\n"
                                  "main_indicator_v=12345678901234567\r\n"
                                  "core_theme_v=123456789012345678\r\n"
                                  "popularity_t=0.25\r\n"));
  Endpoints loaded = Endpoints::Load(file);
  std::filesystem::remove(file);

  EXPECT_EQ(loaded.mobileF10Base, "http://127.0.0.1:9001");
  EXPECT_EQ(loaded.riskPageBase, "http://127.0.0.1:9002");
  EXPECT_EQ(loaded.dataNoticesBase, "http://127.0.0.1:9003");
  EXPECT_EQ(loaded.quotePageBase, "http://127.0.0.1:9004");
  EXPECT_EQ(loaded.makerSiteOrigin, "https://maker.example.com");
  EXPECT_EQ(loaded.quoteToken, "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(loaded.visitorCookie, "a=1; b=2");
  EXPECT_EQ(loaded.mainIndicatorRdm, "abc_0123456789ABCDEF0123456789ABCDEF");
  EXPECT_EQ(loaded.mainIndicatorV, "12345678901234567");
  EXPECT_EQ(loaded.coreThemeV, "123456789012345678");
  EXPECT_EQ(loaded.popularityT, "0.25");
  EXPECT_EQ(loaded.courtBase, defaults.courtBase) << "keys the file lacks keep their defaults";
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

// The names of a URL's query parameters, in order.
std::vector<std::string> QueryNames(const std::string& url) {
  std::vector<std::string> names;
  std::size_t at = url.find('?');
  while (at != std::string::npos) {
    std::size_t end = url.find('&', at + 1);
    std::string pair = url.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    names.push_back(pair.substr(0, pair.find('=')));
    at = end;
  }
  return names;
}

std::string PercentDecoded(const std::string& text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded += text[i] == '+' ? ' ' : text[i];
    }
  }
  return decoded;
}

// A code is input (typed, or sent by a server): whatever it holds, it stays
// one query value and adds no parameter, fragment or filter term of its own.
TEST(EastMoneyRequestsTest, ACodeFromInputStaysOneEncodedValue) {
  Endpoints e;
  const std::string hostile = "60\"&x=1)#";
  struct Case {
    const char* what;
    std::function<ServiceRequest(std::string_view)> build;
  };
  for (const Case& c : {
           Case{"announcements", [&](std::string_view code) { return AnnouncementListRequest(e, code, 50, 1); }},
           Case{"news", [&](std::string_view code) { return NewsListRequest(e, code, Now()); }},
           Case{"core themes", [&](std::string_view code) { return CoreThemeQuery(e, code); }},
           Case{"main indicators", [&](std::string_view code) { return MainIndicatorQuery(e, code); }},
           Case{"forecasts", [&](std::string_view code) { return ForecastQuery(e, code); }},
           Case{"popularity", [&](std::string_view code) { return PopularityRankQuery(e, code); }},
           Case{"batched quotes", [&](std::string_view code) { return BatchQuoteRequest(e, {std::string(code)}); }},
           Case{"history", [&](std::string_view code) { return KlineHistoryRequest(e, code, Now()); }},
           Case{"chart", [&](std::string_view code) { return DailyChartPicRequest(e, code, Now()); }},
       }) {
    const std::string url = c.build(hostile).request.url;
    EXPECT_EQ(QueryNames(url), QueryNames(c.build("600123").request.url)) << c.what << ": " << url;
    EXPECT_EQ(url.find_first_of("\"# "), std::string::npos) << c.what << ": " << url;
  }
  // Several stocks keep their plain commas, as the service's pages send them.
  EXPECT_NE(AnnouncementListRequest(e, "600001,000002", 50, 1).request.url.find("&stock_list=600001,000002&"),
            std::string::npos);
  // The popularity arguments are JSON: the code is one string of it.
  std::string url = PopularityRankQuery(e, hostile).request.url;
  std::string data = url.substr(url.find("data=") + 5);
  data = PercentDecoded(data.substr(0, data.find('&')));
  EXPECT_EQ(nlohmann::json::parse(data)["args"]["stockCodeWithoutMarket"], hostile) << data;
}

}  // namespace
}  // namespace kestrova
