#include "lines/ProgramApiRequests.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/MainFormControls.h"

namespace kestrova {
namespace {

// Keys at 2026-12-14 09:30 with the default salt and account.
constexpr char kDailyKey[] = "bd6e37537312ebd0d151634bf5bf237f";
constexpr char kHourlyKey[] = "40c00603862429d3abd85783608de501";
constexpr char kDeepKey600123[] = "f7470915fbfe6df46f7b3b421fe2220f";

struct Expected {
  Expected(std::string url, std::string headers = {}, FetchOperation operation = FetchOperation::RequestObject,
           int timeoutSeconds = 0)
      : url(std::move(url)), headers(std::move(headers)), operation(operation), timeoutSeconds(timeoutSeconds) {}

  std::string url;
  std::string headers;
  FetchOperation operation;
  int timeoutSeconds;
};

void ExpectRequest(const ServiceRequest& actual, const Expected& expected) {
  EXPECT_EQ(actual.request.url, expected.url);
  EXPECT_EQ(actual.request.headers, expected.headers);
  EXPECT_EQ(actual.request.method, HttpMethod::Get);
  EXPECT_EQ(actual.request.body, "");
  EXPECT_EQ(actual.request.cookies, "");
  EXPECT_EQ(actual.operation, expected.operation);
  EXPECT_EQ(actual.request.timeoutSeconds, expected.timeoutSeconds);
}

class ProgramApiRequestsTest : public ::testing::Test {
 protected:
  ProgramApiRequestsTest() {
    mainform::AddMainFormControls(form_);
    endpoints_.line2Host = "l2.example.com";
  }

  // Checks the radio button of a line; an empty name leaves none checked.
  void ChooseLine(std::string_view radio) {
    for (std::string_view name : {mainform::kLineOneRadio, mainform::kLineTwoRadio, mainform::kLineThreeRadio}) {
      form_.SetChecked(name, name == radio);
    }
  }

  Form form_;
  Endpoints endpoints_;
  FakeClock clock_{MakeMarketTime(2026, 12, 14, 9, 30, 0)};
  ServerLines lines_{form_, endpoints_, clock_};
};

TEST_F(ProgramApiRequestsTest, ApiRequestsFollowTheChosenLine) {
  struct Case {
    std::string_view radio;
    Expected fullList, price, stInfo, feed, seed;
  };
  const std::string daily = kDailyKey;
  const Case cases[] = {
      {mainform::kLineOneRadio,
       {"http://127.0.0.1:8088/api/stlist.php?api_key=" + daily},
       {"http://127.0.0.1:8088/api/stweb.php?api_key=" + daily},
       {"http://127.0.0.1:8088/api/stannupdate.php?api_key=" + daily, "Origin: https://www.kestrova.invalid",
        FetchOperation::RequestObject, 5},
       {"http://127.0.0.1:8088/api/stann.php", "", FetchOperation::RequestObject, 5},
       {"http://127.0.0.1:8088/api/stann.php", "", FetchOperation::WinHttp, 0}},
      {mainform::kLineTwoRadio,
       {"http://l2.example.com/api/stlist.php?api_key=" + daily},
       {"http://l2.example.com/api/stweb.php?api_key=" + daily},
       {"http://l2.example.com/api/stannupdate.php?api_key=" + daily, "Origin: https://www.kestrova.invalid",
        FetchOperation::RequestObject, 5},
       {"http://l2.example.com/api/stann.php", "", FetchOperation::RequestObject, 5},
       {"http://l2.example.com/api/stann.php", "", FetchOperation::WinHttp, 0}},
      {mainform::kLineThreeRadio,
       {"http://line3.kestrova.invalid/api/stlist.php?api_key=" + daily},
       {"http://line3.kestrova.invalid/api/stweb.php?api_key=" + daily},
       {"http://line3.kestrova.invalid/api/stannupdate.php?api_key=" + daily, "Origin: https://www.kestrova.invalid",
        FetchOperation::RequestObject, 5},
       {"http://line3.kestrova.invalid/api/stann.php", "", FetchOperation::RequestObject, 5},
       {"http://line3.kestrova.invalid/api/stann.php", "", FetchOperation::WinHttp, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.radio));
    ChooseLine(c.radio);
    ExpectRequest(FullListRequest(lines_), c.fullList);
    ExpectRequest(StWebPriceRequest(lines_), c.price);
    ExpectRequest(StAnnUpdateRequest(lines_), c.stInfo);
    ExpectRequest(StAnnFeedRequest(lines_), c.feed);
    ExpectRequest(StAnnSeedRequest(lines_), c.seed);
  }
}

TEST_F(ProgramApiRequestsTest, DisplayRequestsAndPagesUseTheDisplayBase) {
  struct Case {
    std::string_view radio;
    std::string interpretation;
    std::string businessPage;
  };
  const std::string hourly = kHourlyKey;
  const Case cases[] = {
      {mainform::kLineOneRadio, "http://127.0.0.1/display_im.php?id=600123&cz=AN202612141234567890&api_key=" + hourly,
       "http://127.0.0.1/display.php?id=600123&cz=zy&api_key=" + hourly},
      {mainform::kLineTwoRadio,
       "http://l2.example.com/api/display_im.php?id=600123&cz=AN202612141234567890&api_key=" + hourly,
       "http://l2.example.com/api/display.php?id=600123&cz=zy&api_key=" + hourly},
      {mainform::kLineThreeRadio, "http://line3.kestrova.invalid/api/display_im.php?id=600123&cz=AN202612141234567890&api_key=" + hourly,
       "http://line3.kestrova.invalid/api/display.php?id=600123&cz=zy&api_key=" + hourly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.radio));
    ChooseLine(c.radio);
    ExpectRequest(AnnInterpretationRequest(lines_, "600123", "AN202612141234567890", FetchOperation::WinHttp),
                  {c.interpretation, "", FetchOperation::WinHttp, 0});
    ExpectRequest(AnnInterpretationRequest(lines_, "600123", "AN202612141234567890", FetchOperation::Inet),
                  {c.interpretation, "", FetchOperation::Inet, 0});
    ExpectRequest(EventInterpretationRequest(lines_, "600123"),
                  {"http://127.0.0.1/display.php?id=600123&cz=sj_jieshi&api_key=" + hourly, "",
                   FetchOperation::WinHttp, 0});
    EXPECT_EQ(AiInterpretationPageUrl(lines_, "600123", AiPageKind::Business), c.businessPage);
  }

  ChooseLine(mainform::kLineTwoRadio);
  const struct {
    AiPageKind kind;
    std::string url;
  } pages[] = {
      {AiPageKind::Progress, "http://l2.example.com/api/display.php?id=600123&api_key=" + hourly},
      {AiPageKind::Restructuring, "http://l2.example.com/api/display.php?id=600123&cz=cq&api_key=" + hourly},
      {AiPageKind::Event, "http://l2.example.com/api/display.php?id=600123&cz=sj&api_key=" + hourly},
      {AiPageKind::Business, "http://l2.example.com/api/display.php?id=600123&cz=zy&api_key=" + hourly},
      {AiPageKind::Deep,
       std::string("http://l2.example.com/api/display.php?id=600123&cz=deep&api_key=") + kDeepKey600123},
  };
  for (const auto& page : pages) {
    EXPECT_EQ(AiInterpretationPageUrl(lines_, "600123", page.kind), page.url);
  }
}

TEST_F(ProgramApiRequestsTest, PublicQuoteStaysOnThePublicHost) {
  endpoints_.publicDataBase = "https://quotes.example.com";
  for (std::string_view radio : {mainform::kLineOneRadio, mainform::kLineTwoRadio, std::string_view()}) {
    ChooseLine(radio);
    ExpectRequest(PublicBidAskRequest(lines_, "000001"),
                  {"http://quotes.example.com/api/public/stock_bid_ask_em?symbol=000001", "",
                   FetchOperation::RequestObject, 5});
    ExpectRequest(PublicQuotesRequest(lines_, {"000001", "600002"}),
                  {"http://quotes.example.com/api/public/stock_bid_ask_em?symbols=000001,600002", "",
                   FetchOperation::RequestObject, 5});
  }
  // Line one's own service admits any stock for a desktop with the day's
  // key; a separate public host never sees the key.
  endpoints_.publicDataBase = endpoints_.LineOneApiBase();
  ExpectRequest(PublicBidAskRequest(lines_, "000001"),
                {endpoints_.LineOneApiBase() + "/api/public/stock_bid_ask_em?symbol=000001&api_key=" + kDailyKey, "",
                 FetchOperation::RequestObject, 5});
  ExpectRequest(PublicQuotesRequest(lines_, {"000001"}),
                {endpoints_.LineOneApiBase() + "/api/public/stock_bid_ask_em?symbols=000001&api_key=" + kDailyKey, "",
                 FetchOperation::RequestObject, 5});
}

}  // namespace
}  // namespace kestrova
