#include <gtest/gtest.h>

#include <future>

#include "AnnounceHarness.h"
#include "aiwindow/AiTexts.h"
#include "announce/FeishuMessages.h"
#include "common/EastMoneyRequests.h"
#include "newswindow/NewsPrompts.h"

namespace kestrova {
namespace {

using namespace mainform;
using nlohmann::json;

TEST(FeishuMessagesTest, TemplatesAreValidJsonAndCarryAnyText) {
  EXPECT_EQ(kFeishuTextTemplate, "{\r\n    \"msg_type\": \"text\",\r\n    \"content\": {\"text\": \"内容\"}\r\n}");
  const std::string awkward = "他说\"重整\"\\完成\r\n第二行\t";
  json text = json::parse(FeishuTextMessage(awkward));
  EXPECT_EQ(text["msg_type"], "text");
  EXPECT_EQ(text["content"]["text"], awkward);

  json post = json::parse(FeishuPostMessage("股票有\"新\"公告", "股票", "*ST甲", "https://pdf.example/a.pdf"));
  const json& zh = post["content"]["post"]["zh_cn"];
  EXPECT_EQ(zh["title"], "*ST甲更新通知");
  EXPECT_EQ(zh["content"][0][0]["text"], "*ST甲有\"新\"公告: ") << "a 股票 in the message becomes the name too";
  EXPECT_EQ(zh["content"][0][1]["text"], "点击查看详情");
  EXPECT_EQ(zh["content"][0][1]["href"], "https://pdf.example/a.pdf");

  json headline = json::parse(FeishuPostMessage("正文", "股票更新通知", "重整计划获批", ""));
  EXPECT_EQ(headline["content"]["post"]["zh_cn"]["title"], "重整计划获批");
}

TEST(NotifierTest, OnlyTheFeishuOriginItselfIsSentTo) {
  test::AnnounceHarness h;
  WebhookSender& sender = h.program.webhooks;
  Endpoints real;
  WebhookSender realSender(h.web, real);
  struct Case {
    std::string address;
    bool accepted;
  };
  for (const Case& c : {Case{"https://open.feishu.cn/open-apis/bot/v2/hook/abc", true},
                        Case{"https://OPEN.FEISHU.CN/open-apis/bot/v2/hook/abc", true},
                        Case{"https://open.larksuite.com/open-apis/bot/v2/hook/abc", true},
                        Case{"https://elsewhere.example/?open.feishu.cn", false},
                        Case{"https://open.feishu.cn.evil.example/hook", false},
                        Case{"http://open.feishu.cn/open-apis/bot/v2/hook/abc", false},
                        Case{"https://open.feishu.cn:8443/hook", false},
                        Case{"https://user@evil.example/open.feishu.cn", false},
                        Case{"", false}}) {
    EXPECT_EQ(realSender.IsFeishuAddress(c.address), c.accepted) << c.address;
  }
  EXPECT_TRUE(sender.IsFeishuAddress(h.WebhookUrl()));
}

TEST(NotifierTest, WrongAddressSwitchesFeishuOffAndSendsNothing) {
  test::AnnounceHarness h;
  h.program.mainForm.SetText(kWebhookEdit, "https://elsewhere.example/?" + h.server.BaseUrl());
  EXPECT_EQ(h.program.notifier.SendFeishu("内容"), "webhook地址不正确");
  EXPECT_FALSE(h.program.mainForm.Checked(kFeishuAlertCheck));
  h.program.notifier.TestWebhook();
  EXPECT_TRUE(h.platform.Messages().empty()) << "the test button does nothing for such an address";
  h.program.mainForm.SetText(kWebhookEdit, "");
  h.program.notifier.TestWebhook();
  EXPECT_TRUE(h.platform.Messages().empty());
  EXPECT_TRUE(h.server.Requests().empty());
}

TEST(NotifierTest, TestButtonSaysWhatFeishuAnswered) {
  test::AnnounceHarness h;
  h.program.notifier.TestWebhook();
  ASSERT_EQ(h.platform.Messages().size(), 1u);
  EXPECT_EQ(h.platform.Messages()[0].text, "发送成功！");
  auto posts = h.Posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0]["content"]["text"], "Kestra:飞书群消息发送成功！");
  auto request = h.server.RequestsTo(test::kWebhookPath).at(0);
  EXPECT_EQ(request.Header("Content-Type"), "application/json");
  EXPECT_EQ(request.Header("Accept"), "application/json");

  h.server.Answer("POST", test::kWebhookPath, test::Reply(200, R"({"code":19001,"msg":"param invalid: incoming webhook access token invalid"})"));
  h.program.notifier.TestWebhook();
  EXPECT_EQ(h.platform.Messages()[1].text, R"({"code":19001,"msg":"param invalid: incoming webhook access token invalid"})");
}

TEST(NotifierTest, PostLinksFollowTheColumn) {
  test::AnnounceHarness h;
  StockRef stock{"600001", "*ST甲", "2025-08-01|立案调查|处罚|AN2025080100001"};
  struct Case {
    int column;
    std::string link;
  };
  const std::string detail = h.server.BaseUrl() + "/display_feishu.php?id=600001";
  for (const Case& c : {Case{kColRestructuring, detail + "&cz=cq&time=2026-12-14"},
                        Case{kColEventDriven, detail + "&cz=sj&time=2026-12-14"},
                        Case{kColStProgress, detail + "&time=2026-12-14"},
                        Case{kColPenalties, "https://pdf.dfcfw.com/pdf/H2_AN2025080100001_1.pdf"}}) {
    h.program.notifier.SendFeishu("变化", &stock, c.column);
    EXPECT_EQ(h.Posts().back()["content"]["post"]["zh_cn"]["content"][0][1]["href"], c.link) << c.column;
  }
  stock.penalties = "2025-08-01|立案调查|处罚";
  h.program.notifier.SendFeishu("变化", &stock, kColPenalties);
  EXPECT_EQ(h.Posts().back()["content"]["post"]["zh_cn"]["content"][0][1]["href"], "") << "three members: no link";
}

// Codes and art codes come from answers and the list: in an address each is
// encoded, so none can end its value, add a parameter or leave its place in
// the path, in window 2, the Feishu posts or the prompts' links alike.
TEST(NotifierTest, CodesGoIntoEveryAddressEncoded) {
  test::AnnounceHarness h;
  const std::string code = "600001&cz=deep#x y";
  const std::string artCode = "AN1/../x?y=1 z";
  const std::string encodedCode = "600001%26cz%3Ddeep%23x+y";
  const std::string encodedArt = "AN1%2F..%2Fx%3Fy%3D1%20z";
  Endpoints real;
  NewsRow news;
  news.artCode = artCode;
  struct Case {
    const char* label;
    std::string address;
    std::string expected;
  };
  const Case cases[] = {
      {"window 2's page", InterpretationAddress(AiKind::Restructuring, "http://line.example", code, "key"),
       "http://line.example/display.php?id=" + encodedCode + "&cz=cq&api_key=key"},
      {"a Feishu post's detail link", h.program.notifier.FeishuDetailLink(code, kColRestructuring),
       h.server.BaseUrl() + "/display_feishu.php?id=" + encodedCode + "&cz=cq&time=2026-12-14"},
      {"an announcement's PDF", PdfAddress(real, artCode), "https://pdf.dfcfw.com/pdf/H2_" + encodedArt + "_1.pdf"},
      {"a news item's page", CheckedRowLink(news, true, real),
       "https://finance.eastmoney.com/a/" + encodedArt + ".html"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.address, c.expected) << c.label;
  }
}

TEST(NotifierTest, BurstArrivesWholeWithinFeishuLimits) {
  test::AnnounceHarness h;
  // Feishu throttles the third message once; it is sent again.
  std::atomic<int> seen{0};
  h.server.Answer("POST", test::kWebhookPath, [&](const test::RecordedRequest&) {
    return ++seen == 3 ? test::Reply(200, R"({"code":11232,"msg":"frequency limited"})")
                       : test::Reply(200, R"({"code":0,"msg":"success"})");
  });
  std::vector<std::thread> alerts;
  for (int i = 0; i < 12; ++i) {
    alerts.emplace_back([&h, i] { h.program.notifier.SendFeishu("第" + std::to_string(i) + "条"); });
  }
  for (auto& t : alerts) {
    t.join();
  }
  std::set<std::string> texts;
  for (const json& post : h.Posts()) {
    texts.insert(post["content"]["text"].get<std::string>());
  }
  EXPECT_EQ(texts.size(), 12u) << "every alert arrived";
  EXPECT_EQ(h.server.RequestsTo(test::kWebhookPath).size(), 13u);
  // No more than five in any second: compare arrival times five apart.
  std::vector<std::chrono::steady_clock::time_point> times = h.server.ArrivalTimes(test::kWebhookPath);
  for (std::size_t i = 5; i < times.size(); ++i) {
    EXPECT_GE(times[i] - times[i - 5], std::chrono::milliseconds(990)) << i;
  }
}

// A worker waiting for its turn under the limits lets go as soon as the
// program closes: it never holds the shutdown for the rest of a minute.
TEST(NotifierTest, WaitingForATurnEndsWhenTheProgramCloses) {
  test::AnnounceHarness h;
  WebhookSender sender(h.web, h.endpoints, WebhookSender::Limits{.perSecond = 1, .perMinute = 1});
  EXPECT_NE(sender.PostWebhook(h.WebhookUrl(), R"({"msg_type":"text"})").find("success"), std::string::npos);
  std::promise<std::string> answer;
  std::thread waiting([&] { answer.set_value(sender.PostWebhook(h.WebhookUrl(), R"({"msg_type":"text"})")); });
  auto future = answer.get_future();
  EXPECT_EQ(future.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout) << "it waits its turn";
  h.web.CancelAll();
  EXPECT_EQ(future.wait_for(std::chrono::seconds(1)), std::future_status::ready);
  waiting.join();
  EXPECT_EQ(h.server.RequestsTo(test::kWebhookPath).size(), 1u) << "nothing more is sent once closing";
}

TEST(WebhookThrottleTest, OnlyTheCodeOrHttp429MeansThrottled) {
  struct Case {
    int status;
    std::string body;
    bool throttled;
  };
  for (const Case& c : {Case{200, R"({"code":11232,"msg":"frequency limited psm[lark.oapi.app_platform_runtime]"})", true},
                        Case{429, "Too Many Requests", true},
                        Case{429, "", true},
                        Case{200, R"({"code":0,"msg":"success","data":{}})", false},
                        Case{200, R"({"code":9499,"msg":"Bad Request: 11232"})", false},
                        Case{200, R"({"code":19001,"msg":"token 11232abc invalid"})", false},
                        Case{200, R"({"code":"11232","msg":"a text code is no code"})", false},
                        Case{200, R"({"data":{"code":11232}})", false},
                        Case{502, "upstream said 11232", false},
                        Case{200, "11232", false},
                        Case{0, "", false}}) {
    FetchResult result;
    result.status = c.status;
    result.body = c.body;
    EXPECT_EQ(IsThrottledAnswer(result), c.throttled) << c.status << " " << c.body;
  }
}

TEST(NotifierTest, TheDigitsOfTheThrottleCodeInAMessageAreNoThrottle) {
  test::AnnounceHarness h;
  const std::string refused = R"({"code":9499,"msg":"Bad Request: field 11232 missing"})";
  h.server.Answer("POST", test::kWebhookPath, test::Reply(200, refused));
  EXPECT_EQ(h.program.notifier.SendFeishu("内容"), refused);
  EXPECT_EQ(h.server.RequestsTo(test::kWebhookPath).size(), 1u) << "sent once, not again";
}

// A throttled post that has had its last try ends at once: no pause is kept
// after it, since nothing follows.
TEST(NotifierTest, NoPauseFollowsTheLastTry) {
  test::AnnounceHarness h;
  h.server.Answer("POST", test::kWebhookPath, test::Reply(429, "Too Many Requests"));
  WebhookSender sender(h.web, h.endpoints,
                       WebhookSender::Limits{.retries = 1, .throttledPause = std::chrono::milliseconds(300)});
  const auto start = std::chrono::steady_clock::now();
  WebhookDelivery delivery = sender.Deliver(h.WebhookUrl(), R"({"msg_type":"text"})");
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(delivery.outcome, WebhookDelivery::Outcome::Failed);
  EXPECT_FALSE(delivery.answered);
  EXPECT_NE(delivery.problem.find("飞书限流"), std::string::npos) << delivery.problem;
  EXPECT_EQ(h.server.RequestsTo(test::kWebhookPath).size(), 2u);
  EXPECT_GE(took, std::chrono::milliseconds(300)) << "one pause, between the two tries";
  EXPECT_LT(took, std::chrono::milliseconds(900)) << "none after the last: it would be 300 + 600 ms";
}

}  // namespace
}  // namespace kestrova
