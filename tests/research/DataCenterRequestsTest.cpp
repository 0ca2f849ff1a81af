// The exact texts East Money sees from the research queries, for codes of
// every market prefix the ST list holds.
#include <gtest/gtest.h>

#include <string>

#include "common/EastMoneyRequests.h"

namespace kestrova {
namespace {

constexpr char kSogou80[] =
    "User-Agent: Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/80.0.3987.87 "
    "Safari/537.36 SE 2.X MetaSr 1.0";
constexpr char kSogou94[] =
    "User-Agent: Mozilla/5.0 (Windows NT 10.0; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/94.0.4606.71 "
    "Safari/537.36 SE 2.X MetaSr 1.0";

struct CodeForms {
  const char* code;
  const char* secuCode;
  const char* marketCode;
};

constexpr CodeForms kCodes[] = {
    {"000615", "000615.SZ", "0"}, {"300313", "300313.SZ", "0"}, {"430017", "430017.SH", "1"},
    {"600289", "600289.SH", "1"}, {"830799", "830799.SH", "1"}, {"920002", "920002.BJ", "0"},
};

void ExpectRequest(const ServiceRequest& r, const std::string& url, const std::string& headers, int timeout,
                   const std::string& label) {
  EXPECT_EQ(r.request.url, url) << label;
  EXPECT_EQ(r.request.headers, headers) << label;
  EXPECT_EQ(r.request.timeoutSeconds, timeout) << label;
  EXPECT_EQ(r.request.method, HttpMethod::Get) << label;
  EXPECT_EQ(r.operation, FetchOperation::RequestObject) << label;
  EXPECT_TRUE(r.request.cookies.empty()) << label;
}

TEST(DataCenterRequestsTest, EveryMemberForEveryMarketPrefix) {
  Endpoints e;
  for (const CodeForms& c : kCodes) {
    const std::string code = c.code;
    const std::string secu = c.secuCode;
    EXPECT_EQ(SecuCode(code), secu);
    EXPECT_EQ(std::to_string(MarketCode(code)), c.marketCode);

    ExpectRequest(
        CoreThemeQuery(e, code),
        "https://datacenter.eastmoney.com/securities/api/data/v1/get?reportName=RPT_F10_CORETHEME_BOARDTYPE"
        "&columns=SECUCODE%2CSECURITY_CODE%2CSECURITY_NAME_ABBR%2CNEW_BOARD_CODE%2CBOARD_NAME%2CSELECTED_BOARD_REASON"
        "%2CIS_PRECISE%2CBOARD_RANK%2CBOARD_YIELD%2CDERIVE_BOARD_CODE&quoteColumns=f3~05~NEW_BOARD_CODE~BOARD_YIELD"
        "&filter=(SECUCODE%3D%22" + secu + "%22)(IS_PRECISE%3D%221%22)&pageNumber=1&pageSize=&sortTypes=1"
        "&sortColumns=BOARD_RANK&source=HSF10&client=PC&v=027453498632452093",
        BrowserHeaders("https://emweb.securities.eastmoney.com/"), 0, "core themes " + code);

    ExpectRequest(
        MainIndicatorQuery(e, code),
        "https://datacenter.eastmoney.com/securities/api/data/v1/get?reportName=RPT_MAININDICATOR_REPORT"
        "&columns=SECUCODE%2CSECURITY_CODE%2CSECURITY_NAME_ABBR%2CORG_CODE%2CREPORT_DATE%2CDATE_TYPE_CODE%2CDATE_TYPE"
        "%2CIS_NEW%2CPARENTNETPROFIT%2CYEAR%2CPARENTNETPROFIT_RATIO%2CTOTALOPERATEREVE%2CKCFJCXSYJLR%2CROE%2CXSMLL"
        "%2CEPS%2CBPS%2CMGJYXJJE%2CPARENTNETPROFIT_RATIO%2CTOTALOPERATEREVE_RATIO%2CKCFJCXSYJLR_RATIO%2CROE_RATIO"
        "%2CXSMLL_RATIO%2CEPS_RATIO%2CBPS_RATIO%2CMGJYXJJE_RATIO%2CYEAR"
        "&filter=(SECUCODE%3D%22" + secu + "%22)((DATE_TYPE_CODE%3D%22004%22)(%7C(IS_NEW%3D%221%22)))"
        "&client=APP&source=INTLSECURITIES&pageNumber=1&pageSize=200&sortTypes=-1&sortColumns=REPORT_DATE"
        "&rdm=Kx9_6E0B3F2A9C1D4E7F8A5B2C0D9E3F1A47&v=05734290812763519",
        std::string("Host: datacenter.eastmoney.com\r\nOrigin: https://emh5.eastmoney.com\r\n") + kSogou94 +
            "\r\nReferer: https://emh5.eastmoney.com/",
        3, "main indicators " + code);

    ExpectRequest(ForecastQuery(e, code),
                  "https://datacenter-web.eastmoney.com/api/data/v1/get?sortColumns=REPORT_DATE&sortTypes=-1"
                  "&pageSize=4&pageNumber=1&columns=ALL&filter=(SECURITY_CODE%3D%22" + code +
                      "%22)&reportName=RPT_PUBLIC_OP_NEWPREDICT",
                  std::string("Host: datacenter-web.eastmoney.com\r\nUpgrade-Insecure-Requests: 1\r\n") + kSogou80, 3,
                  "forecasts " + code);

    ExpectRequest(
        PopularityRankQuery(e, code),
        "https://eminterservice.securities.eastmoney.com/api/data/companyinfo?data=%7B%22appKey%22%3A%22%22"
        "%2C%22client%22%3A%22wap%22%2C%22method%22%3A%22qgqm%22%2C%22args%22%3A%7B%22fundId%22%3A%22%22"
        "%2C%22hkFundId%22%3A%22%22%2C%22uid%22%3A%22%22%2C%22customerId%22%3A%22%22%2C%22custid%22%3A%22%22"
        "%2C%22pageId%22%3A%22Stock_quotes_page%22%2C%22positions%22%3A%22Stock_quotes_page_gbxf_text%22"
        "%2C%22stockCodeWithoutMarket%22%3A%22" + code + "%22%2C%22marketCode%22%3A" + c.marketCode +
            "%7D%7D&t=0.5482093751093214",
        BrowserHeaders("https://emh5.eastmoney.com/"), 0, "popularity " + code);
  }
}

TEST(DataCenterRequestsTest, LoopbackBasesKeepTheirPortsAndHostHeaders) {
  Endpoints e;
  e.dataCenterBase = "http://127.0.0.1:8123";
  e.dataCenterWebBase = "http://127.0.0.1:8124";
  EXPECT_TRUE(MainIndicatorQuery(e, "600289").request.url.starts_with("http://127.0.0.1:8123/securities/api/"));
  EXPECT_TRUE(MainIndicatorQuery(e, "600289").request.headers.starts_with("Host: 127.0.0.1:8123\r\n"));
  EXPECT_TRUE(ForecastQuery(e, "600289").request.headers.starts_with("Host: 127.0.0.1:8124\r\n"));
}

}  // namespace
}  // namespace kestrova
