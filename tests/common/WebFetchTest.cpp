// The three request operations against a real HTTP server on loopback.
#include "common/WebFetch.h"

#include <gtest/gtest.h>

#include "common/Gbk.h"
#include "support/FakeHttpServer.h"

namespace kestrova {
namespace {

using test::FakeHttpServer;
using test::ScriptedAnswer;

enum class Op { Inet, RequestObject, WinHttp };

FetchResult Fetch(const WebFetch& web, Op op, const FetchRequest& request) {
  switch (op) {
    case Op::Inet:
      return web.InetFetch(request);
    case Op::RequestObject:
      return web.RequestObjectFetch(request);
    case Op::WinHttp:
      return web.WinHttpFetch(request);
  }
  return {};
}

class WebFetchTest : public ::testing::Test {
 protected:
  FakeHttpServer server;
  WebFetch web;
};

TEST_F(WebFetchTest, EachOperationSendsItsDefaultHeaders) {
  server.Answer("GET", "/page", test::Reply(200, "ok"));
  server.Answer("POST", "/page", test::Reply(200, "ok"));
  struct Case {
    Op op;
    HttpMethod method;
    std::vector<std::pair<std::string, std::string>> expected;  // "" = must be absent
  };
  const std::string url = server.BaseUrl() + "/page?a=1";
  const Case cases[] = {
      {Op::Inet, HttpMethod::Get,
       {{"User-Agent", "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"}, {"Accept", "*/*"}, {"Referer", url},
        {"Accept-Language", "zh-cn"}, {"Content-Type", ""}, {"Cache-Control", ""}}},
      {Op::Inet, HttpMethod::Post, {{"Content-Type", "application/x-www-form-urlencoded"}}},
      {Op::RequestObject, HttpMethod::Get,
       {{"User-Agent", "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"}, {"Accept", "*/*"}, {"Referer", url},
        {"Accept-Language", "zh-cn"}}},
      {Op::WinHttp, HttpMethod::Get,
       {{"User-Agent", "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)"},
        {"Accept", "text/html, application/xhtml+xml, */*"}, {"Accept-Encoding", "identity"},
        {"Accept-Language", "zh-cn"}, {"Cache-Control", "no-cache"}, {"Referer", ""}}},
      {Op::WinHttp, HttpMethod::Post, {{"Content-Type", "application/x-www-form-urlencoded"}}},
  };
  for (const Case& c : cases) {
    FetchRequest request;
    request.url = url;
    request.method = c.method;
    request.body = c.method == HttpMethod::Post ? "x=1" : "";
    FetchResult result = Fetch(web, c.op, request);
    ASSERT_TRUE(result.ok) << static_cast<int>(c.op);
    const test::RecordedRequest seen = server.Requests().back();
    for (const auto& [name, value] : c.expected) {
      if (value.empty()) {
        EXPECT_FALSE(seen.HasHeader(name)) << name << " op " << static_cast<int>(c.op);
      } else {
        EXPECT_EQ(seen.Header(name), value) << name << " op " << static_cast<int>(c.op);
      }
    }
    EXPECT_FALSE(seen.HasHeader("Expect"));
  }
}

TEST_F(WebFetchTest, CallerHeadersWinAreTidiedAndKeepAliveIsDropped) {
  server.Answer("GET", "/h", test::Reply(200, "ok"));
  FetchRequest request;
  request.url = server.BaseUrl() + "/h";
  request.headers = "user-agent: KestrovaTest/1\r\nx-requested-with: XMLHttpRequest\r\nno colon here\r\nConnection: keep-alive";
  for (Op op : {Op::Inet, Op::RequestObject, Op::WinHttp}) {
    ASSERT_TRUE(Fetch(web, op, request).ok);
    const test::RecordedRequest seen = server.Requests().back();
    EXPECT_EQ(seen.Header("User-Agent"), "KestrovaTest/1");
    EXPECT_EQ(seen.Header("X-Requested-With"), "XMLHttpRequest");
  }
  EXPECT_EQ(TidyHeaderNames("content-type: a\r\nx-a-b:c\r\nbad"), "Content-Type: a\r\nX-A-B:c");
}

TEST_F(WebFetchTest, CookiesGoOutAndComeBackMerged) {
  ScriptedAnswer answer = test::Reply(200, "ok");
  answer.headers = {{"Set-Cookie", "sid=new; Path=/"}, {"Set-Cookie", "old=deleted; Path=/"}, {"Set-Cookie", "flag"}};
  server.Answer("POST", "/court", answer);
  FetchRequest request;
  request.url = server.BaseUrl() + "/court";
  request.method = HttpMethod::Post;
  request.body = "{}";
  request.cookies = "Cookie: sid=old; keep=1; old=x";
  FetchResult result = web.WinHttpFetch(request);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(server.Requests().back().Header("Cookie"), "sid=old; keep=1; old=x");
  EXPECT_EQ(result.cookiesOut, "sid=new; keep=1");

  EXPECT_EQ(CookiesFromResponse("Set-Cookie: a=1; Path=/\r\nset-cookie: b=2;\r\nSet-Cookie: c=3"), "a=1; b=2");
  EXPECT_EQ(MergeCookies("a=1; b=deleted", "a=0; c=3; c=4; d=deleted"), "a=1; c=3");
}

TEST_F(WebFetchTest, SlowServerTimesOutWithEmptyBody) {
  ScriptedAnswer slow = test::Reply(200, "late");
  slow.delay = std::chrono::milliseconds(4000);
  server.Answer("GET", "/slow", slow);
  FetchRequest request;
  request.url = server.BaseUrl() + "/slow";
  request.timeoutSeconds = 1;
  auto started = std::chrono::steady_clock::now();
  FetchResult object = web.RequestObjectFetch(request);
  FetchResult winHttp = web.WinHttpFetch(request);
  auto elapsed = std::chrono::steady_clock::now() - started;
  EXPECT_TRUE(object.body.empty());
  EXPECT_FALSE(object.ok);
  EXPECT_TRUE(winHttp.body.empty());
  EXPECT_EQ(winHttp.statusText, "712 服务器未响应!");
  EXPECT_LT(elapsed, std::chrono::milliseconds(3500));
}

TEST_F(WebFetchTest, FailuresGiveTheirStatusTexts) {
  int closedPort = 0;
  {
    FakeHttpServer gone;
    closedPort = gone.Port();
  }
  struct Case {
    std::string url;
    const char* status;
  };
  ScriptedAnswer cut = test::Reply(200, "partial");
  cut.cut = true;
  server.Answer("GET", "/cut", cut);
  const Case cases[] = {
      {"http://127.0.0.1:" + std::to_string(closedPort) + "/x", "711 发送请求失败!"},
      {"not a url", "701 解析URL地址失败!"},
      {"ftp://127.0.0.1/x", "701 解析URL地址失败!"},
      {server.BaseUrl() + "/cut", "713 读取数据失败!"},
  };
  for (const Case& c : cases) {
    FetchRequest request;
    request.url = c.url;
    request.timeoutSeconds = 2;
    FetchResult result = web.WinHttpFetch(request);
    EXPECT_EQ(result.statusText, c.status) << c.url;
    EXPECT_TRUE(result.body.empty()) << c.url;
    EXPECT_TRUE(web.RequestObjectFetch(request).body.empty()) << c.url;
  }
}

TEST_F(WebFetchTest, RedirectIsFollowedAndStatusLineReported) {
  ScriptedAnswer moved = test::Reply(302, "");
  moved.headers = {{"Location", "/final"}};
  server.Answer("GET", "/start", moved);
  server.Answer("GET", "/final", test::Reply(200, "arrived"));
  FetchRequest request;
  request.url = server.BaseUrl() + "/start";
  FetchResult result = web.WinHttpFetch(request);
  EXPECT_EQ(result.body, "arrived");
  EXPECT_EQ(result.statusText, "200 OK");
  EXPECT_EQ(result.status, 200);
}

TEST_F(WebFetchTest, GbkPageWithMetaCharsetArrivesAsText) {
  ScriptedAnswer page = test::Reply(200, Utf8ToGbk("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                     "charset=gb2312\"></head><body>破产重整案件</body></html>"));
  page.contentType = "text/html";
  server.Answer("GET", "/gbk", page);
  ScriptedAnswer utf8 = test::Reply(200, "纯文本");
  server.Answer("GET", "/utf8", utf8);
  FetchRequest request;
  request.url = server.BaseUrl() + "/gbk";
  FetchResult result = web.WinHttpFetch(request);
  EXPECT_NE(result.body.find("破产重整案件"), std::string::npos);
  EXPECT_EQ(result.rawBody, page.body);
  request.url = server.BaseUrl() + "/utf8";
  EXPECT_EQ(web.WinHttpFetch(request).body, "纯文本");
}

TEST_F(WebFetchTest, OversizedAnswerIsCutAndFails) {
  server.Answer("GET", "/big", test::Reply(200, std::string(200000, 'x')));
  FetchLimits limits;
  limits.maxBodyBytes = 64 * 1024;
  WebFetch capped(limits);
  FetchRequest request;
  request.url = server.BaseUrl() + "/big";
  for (Op op : {Op::Inet, Op::RequestObject, Op::WinHttp}) {
    FetchResult result = Fetch(capped, op, request);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.body.empty());
  }
  EXPECT_EQ(capped.WinHttpFetch(request).statusText, "713 读取数据失败!");
}

TEST(WebFetchTlsTest, UntrustedPeerIsRefused) {
  FakeHttpServer tls(true);
  tls.Answer("GET", "/secret", test::Reply(200, "should not be read"));
  WebFetch web;
  FetchRequest request;
  request.url = tls.BaseUrl() + "/secret";
  request.timeoutSeconds = 5;
  EXPECT_TRUE(web.RequestObjectFetch(request).body.empty());
  FetchResult result = web.WinHttpFetch(request);
  EXPECT_TRUE(result.body.empty());
  EXPECT_EQ(result.statusText, "711 发送请求失败!");
  EXPECT_TRUE(tls.Requests().empty()) << "no request reaches an untrusted peer";
}

TEST(UrlEncodeTest, BothModes) {
  struct Case {
    const char* text;
    bool asUtf8;
    bool keepSafe;
    const char* encoded;
  };
  for (const Case& c : {Case{"a b", true, true, "a+b"}, Case{"A-z_0.(*)'~", true, true, "A-z_0.(*)'%7E"},
                        Case{"ab", true, false, "%61%62"}, Case{"重整", true, true, "%E9%87%8D%E6%95%B4"},
                        Case{"重整", false, true, "%D6%D8%D5%FB"}}) {
    EXPECT_EQ(UrlEncode(c.text, c.asUtf8, c.keepSafe), c.encoded) << c.text;
  }
}

}  // namespace
}  // namespace kestrova
