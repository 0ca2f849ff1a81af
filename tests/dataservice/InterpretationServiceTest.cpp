// The desktop's own interpretation fetches and AI-window pages against the
// data service, which reads announcement texts from a loopback fake of the
// announcement-text host and, when configured, asks a loopback fake of an
// OpenAI-compatible chat endpoint.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "announce/ServerFeed.h"
#include "dataservice/interpretation/AnnouncementText.h"
#include "dataservice/interpretation/ChatSummary.h"
#include "dataservice/DataService.h"
#include "dataservice/RecordedAnnouncement.h"
#include "dataservice/http/DisplayKeys.h"
#include "lines/ProgramApiRequests.h"
#include "stlist/StListHarness.h"

namespace kestrova {
namespace {

using dataservice::kExtractHeadline;
using dataservice::kInterpretationPending;

using test::kArt;
using test::kCode;
using test::kDeadline;
constexpr char kApiKey[] = "sk-test-5b1f0c9e7a2d4e";

struct InterpretationHarness {
  InterpretationHarness() {
    textHost.Answer("GET", "/api/content/ann", [](const test::RecordedRequest&) {
      test::ScriptedAnswer answer = test::Reply(200, test::Fixture("eastmoney/ann_content.json"));
      answer.delay = std::chrono::milliseconds(150);  // still on the line when a second request comes
      return answer;
    });
    endpoints.salt = "T3stSalt#01";
    endpoints.account = "club-7";
    endpoints.quoteBase = quoteHost.BaseUrl();
    endpoints.announcementTextBase = textHost.BaseUrl();
    options.autoRefresh = false;
    options.pacing.pause = std::chrono::milliseconds(1);
    options.pacing.firstBackoff = std::chrono::milliseconds(5);
    options.fetchLimits.caBundle = chatHost.CertificateFile();
    options.dataDir = desktop.dir.Path() / "service";
  }
  ~InterpretationHarness() { service.reset(); }

  void UseModel(std::filesystem::perms keyPerms) {
    std::filesystem::path keyFile = desktop.dir.Path() / "ai_key.txt";
    std::ofstream(keyFile) << kApiKey << "\n";
    std::filesystem::permissions(keyFile, keyPerms);
    endpoints.aiBaseUrl = chatHost.BaseUrl();
    endpoints.aiModel = "qwen-test";
    endpoints.aiKeyFile = keyFile;
  }

  void StartService() {
    service.reset();
    service = std::make_unique<dataservice::DataService>(endpoints, desktop.clock, options,
                                                         [this](const std::string& line) {
                                                           std::lock_guard lock(logMutex);
                                                           log += line + "\n";
                                                         });
    ASSERT_TRUE(service->Start());
    // Interpretations are made only for the universe's stocks.
    if (inUniverse) {
      ASSERT_TRUE(service->Store().ReplaceUniverse({dataservice::BoardQuote{.code = kCode, .name = "达安基因"}}));
    }
    desktop.endpoints.salt = endpoints.salt;
    desktop.endpoints.account = endpoints.account;
    desktop.endpoints.displayPort = service->Port();
    desktop.endpoints.line2Host = "127.0.0.1:" + std::to_string(service->Port());
  }

  // The feed's interpretation fetch, as the desktop sends it.
  std::string FetchInterpretation(std::string_view id = kCode, std::string_view art = kArt) {
    return SuccessBody(
        Send(desktop.web, AnnInterpretationRequest(desktop.lines, id, art, FetchOperation::WinHttp)));
  }

  std::string Get(const std::string& url) {
    FetchRequest request;
    request.url = url;
    return SuccessBody(desktop.web.InetFetch(request));
  }

  std::string Log() {
    std::lock_guard lock(logMutex);
    return log;
  }

  test::FakeHttpServer quoteHost;
  test::FakeHttpServer textHost;
  test::FakeHttpServer chatHost{true};
  test::StListHarness desktop;
  Endpoints endpoints;
  dataservice::DataServiceOptions options;
  bool inUniverse = true;
  std::unique_ptr<dataservice::DataService> service;
  std::mutex logMutex;
  std::string log;
};

TEST(InterpretationServiceTest, PendingThenALabelledExtractThatARestartAnswersFromTheStore) {
  InterpretationHarness h;
  h.StartService();

  EXPECT_EQ(h.FetchInterpretation(), kInterpretationPending);
  EXPECT_EQ(h.FetchInterpretation(), kInterpretationPending) << "still being fetched";
  ASSERT_TRUE(h.service->Interpretations().WaitIdle(kDeadline));

  std::string text = h.FetchInterpretation();
  EXPECT_TRUE(InterpretationReady(text)) << text;
  ASSERT_TRUE(text.starts_with(std::string(kExtractHeadline) + "###")) << text;
  EXPECT_TRUE(text.find("###中山大学达安基因股份有限公司（以下简称“公司”）第五届董事会") != std::string::npos)
      << "the body starts with the first sentence: " << text;
  EXPECT_NE(text.find("公司已完成了对首期股票期权激励计划已授予的全部股票期权注销事宜"), std::string::npos) << text;
  for (const char* dropped : {"证券代码", "本公司及董事会全体成员保证", "特此公告", "2016年6月17日", "AI解读："}) {
    EXPECT_EQ(text.find(dropped), std::string::npos) << dropped;
  }
  EXPECT_LE(dataservice::CharCount(text.substr(text.find("###") + 3)), 300u);

  std::vector<test::RecordedRequest> asked = h.textHost.RequestsTo("/api/content/ann");
  ASSERT_EQ(asked.size(), 1u) << "the same art code is fetched once";
  EXPECT_EQ(asked[0].rawQuery, std::string("art_code=") + kArt + "&client_source=web&page_index=1");

  // Line two asks under "/api"; a restarted service answers from its file.
  h.StartService();
  h.desktop.form.SetChecked(mainform::kLineOneRadio, false);
  h.desktop.form.SetChecked(mainform::kLineTwoRadio, true);
  EXPECT_EQ(h.FetchInterpretation(), text);
  EXPECT_EQ(h.textHost.RequestsTo("/api/content/ann").size(), 1u);
}

TEST(InterpretationServiceTest, TheModelWritesTheSummaryOverVerifiedTls) {
  InterpretationHarness h;
  h.chatHost.Answer("POST", "/v1/chat/completions",
                    test::Reply(200, R"({"id":"c1","object":"chat.completion","choices":[{"index":0,)"
                                     R"("message":{"role":"assistant","content":"达安基因完成股票期权注销###)"
                                     R"(公司已注销首期激励计划全部期权508.464万份，对经营无重大影响。"},)"
                                     R"("finish_reason":"stop"}]})"));
  h.UseModel(std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  h.StartService();

  EXPECT_EQ(h.FetchInterpretation(), kInterpretationPending);
  ASSERT_TRUE(h.service->Interpretations().WaitIdle(kDeadline));
  EXPECT_EQ(h.FetchInterpretation(),
            "达安基因完成股票期权注销###公司已注销首期激励计划全部期权508.464万份，对经营无重大影响。");

  std::vector<test::RecordedRequest> asked = h.chatHost.RequestsTo("/v1/chat/completions");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Header("Authorization"), std::string("Bearer ") + kApiKey);
  nlohmann::json body = nlohmann::json::parse(asked[0].body);
  EXPECT_EQ(body["model"], "qwen-test");
  EXPECT_NE(body["messages"][1]["content"].get<std::string>().find("股票期权数量508.464万份"), std::string::npos);
  EXPECT_EQ(h.Log().find(kApiKey), std::string::npos) << "the key is never logged";

}

TEST(InterpretationServiceTest, OnlyTheUniversesAnnouncementsAreInterpretedAndPaidCallsStopAtTheDailyCap) {
  using std::filesystem::perms;
  constexpr char kChatPath[] = "/v1/chat/completions";
  const std::string modelAnswer = R"({"choices":[{"message":{"content":"摘要###正文"}}]})";
  {
    SCOPED_TRACE("a stock outside the universe: nothing is fetched, nothing is paid");
    InterpretationHarness h;
    h.inUniverse = false;
    h.UseModel(perms::owner_read | perms::owner_write);
    h.StartService();
    EXPECT_EQ(h.FetchInterpretation(), "");
    EXPECT_TRUE(h.service->Interpretations().WaitIdle(kDeadline));
    EXPECT_TRUE(h.textHost.RequestsTo("/api/content/ann").empty());
    EXPECT_TRUE(h.chatHost.RequestsTo(kChatPath).empty());
  }
  {
    SCOPED_TRACE("a universe code sent with another company's art code: the extract, no paid call");
    InterpretationHarness h;
    h.chatHost.Answer("POST", kChatPath, test::Reply(200, modelAnswer));
    h.UseModel(perms::owner_read | perms::owner_write);
    h.StartService();
    ASSERT_TRUE(h.service->Store().ReplaceUniverse({dataservice::BoardQuote{.code = "600001", .name = "某某"}}));
    EXPECT_EQ(h.FetchInterpretation("600001"), kInterpretationPending);
    ASSERT_TRUE(h.service->Interpretations().WaitIdle(kDeadline));
    EXPECT_TRUE(h.FetchInterpretation("600001").starts_with(std::string(kExtractHeadline) + "###"));
    EXPECT_TRUE(h.chatHost.RequestsTo(kChatPath).empty());
  }
  {
    SCOPED_TRACE("a daily cap of two: the third is the extract, said once in the log");
    InterpretationHarness h;
    h.textHost.Answer("GET", "/api/content/ann", [](const test::RecordedRequest& request) {
      nlohmann::json text = nlohmann::json::parse(test::Fixture("eastmoney/ann_content.json"));
      for (const auto& [name, value] : request.query) {
        if (name == "art_code") {
          text["data"]["art_code"] = value;
        }
      }
      return test::Reply(200, text.dump());
    });
    h.chatHost.Answer("POST", kChatPath, test::Reply(200, modelAnswer));
    h.UseModel(perms::owner_read | perms::owner_write);
    h.endpoints.aiDailyCalls = 2;
    h.StartService();
    const std::vector<std::string> arts = {"AN1", "AN2", "AN3", "AN4"};
    for (const std::string& art : arts) {
      h.FetchInterpretation(kCode, art);
    }
    ASSERT_TRUE(h.service->Interpretations().WaitIdle(kDeadline));
    int byModel = 0;
    for (const std::string& art : arts) {
      byModel += h.FetchInterpretation(kCode, art) == "摘要###正文" ? 1 : 0;
    }
    EXPECT_EQ(byModel, 2);
    EXPECT_EQ(h.chatHost.RequestsTo(kChatPath).size(), 2u);
    std::string log = h.Log();
    std::size_t said = log.find("daily_calls");
    ASSERT_NE(said, std::string::npos) << log;
    EXPECT_EQ(log.find("daily_calls", said + 1), std::string::npos) << "said once: " << log;

    // The day's count is kept in the service's file: a restart pays no more.
    h.StartService();
    h.FetchInterpretation(kCode, "AN5");
    ASSERT_TRUE(h.service->Interpretations().WaitIdle(kDeadline));
    EXPECT_TRUE(h.FetchInterpretation(kCode, "AN5").starts_with(std::string(kExtractHeadline) + "###"));
    EXPECT_EQ(h.chatHost.RequestsTo(kChatPath).size(), 2u) << "the cap survives a restart";
  }
  {
    SCOPED_TRACE("a text that names no stock: never charged to the universe code it was asked with");
    InterpretationHarness h;
    h.textHost.Answer("GET", "/api/content/ann", [](const test::RecordedRequest&) {
      nlohmann::json text = nlohmann::json::parse(test::Fixture("eastmoney/ann_content.json"));
      text["data"]["security"] = nlohmann::json::array();
      return test::Reply(200, text.dump());
    });
    h.chatHost.Answer("POST", kChatPath, test::Reply(200, modelAnswer));
    h.UseModel(perms::owner_read | perms::owner_write);
    h.StartService();
    h.FetchInterpretation();
    ASSERT_TRUE(h.service->Interpretations().WaitIdle(kDeadline));
    EXPECT_TRUE(h.FetchInterpretation().starts_with(std::string(kExtractHeadline) + "###"));
    EXPECT_TRUE(h.chatHost.RequestsTo(kChatPath).empty());
    EXPECT_TRUE(h.service->Store().InterpretationsOfStock(kCode, 10).empty()) << "not listed under the stock";
  }
}

TEST(InterpretationServiceTest, AGroupReadableKeyFileIsRefusedAndAFailedModelFallsBackToTheExtract) {
  using std::filesystem::perms;
  struct Case {
    const char* name;
    perms keyPerms;
    int chatStatus;
    std::size_t chatRequests;
  };
  for (const Case& c : {Case{"group-readable key", perms::owner_read | perms::owner_write | perms::group_read, 200, 0},
                        Case{"model answers 500", perms::owner_read, 500, 1}}) {
    SCOPED_TRACE(c.name);
    InterpretationHarness h;
    h.chatHost.Answer("POST", "/v1/chat/completions", test::Reply(c.chatStatus, R"({"choices":[]})"));
    h.UseModel(c.keyPerms);
    h.StartService();
    EXPECT_EQ(h.FetchInterpretation(), kInterpretationPending);
    ASSERT_TRUE(h.service->Interpretations().WaitIdle(kDeadline));
    EXPECT_TRUE(h.FetchInterpretation().starts_with(std::string(kExtractHeadline) + "###"));
    EXPECT_EQ(h.chatHost.RequestsTo("/v1/chat/completions").size(), c.chatRequests);
    EXPECT_EQ(h.Log().find(kApiKey), std::string::npos);
    if (c.chatRequests == 0) {
      EXPECT_NE(h.Log().find("chmod 600"), std::string::npos) << h.Log();
    }
  }
}

TEST(InterpretationServiceTest, AFailedTextFetchAnswersErrorAndIsTriedAgainLater) {
  InterpretationHarness h;
  h.textHost.Answer("GET", "/api/content/ann", test::Reply(500, "busy"));
  h.StartService();
  EXPECT_EQ(h.FetchInterpretation(), kInterpretationPending);
  ASSERT_TRUE(h.service->Interpretations().WaitIdle(kDeadline));
  EXPECT_EQ(h.FetchInterpretation(), "ERROR");
  EXPECT_EQ(h.FetchInterpretation(), "ERROR") << "no new request within the pause";
  EXPECT_EQ(h.textHost.RequestsTo("/api/content/ann").size(), 1u);

  h.textHost.Answer("GET", "/api/content/ann", test::Reply(200, test::Fixture("eastmoney/ann_content.json")));
  h.desktop.clock.Advance(std::chrono::minutes(6));
  EXPECT_EQ(h.FetchInterpretation(), kInterpretationPending);
  ASSERT_TRUE(h.service->Interpretations().WaitIdle(kDeadline));
  EXPECT_TRUE(InterpretationReady(h.FetchInterpretation()));
  EXPECT_EQ(h.textHost.RequestsTo("/api/content/ann").size(), 2u);
}

TEST(InterpretationServiceTest, TheAiSettingsAreReadFromEndpointsIni) {
  test::TempDir dir;
  std::ofstream(dir.Path() / "endpoints.ini")
      << "[endpoints]\r\nannouncement_text_base=http://127.0.0.1:9/\r\n[ai]\r\nbase_url=https://llm.example/v1/\r\n"
         "model=m-1\r\nkey_file=keys/ai.txt\r\n";
  Endpoints e = Endpoints::Load(dir.Path() / "endpoints.ini");
  EXPECT_EQ(e.announcementTextBase, "http://127.0.0.1:9");
  EXPECT_EQ(e.aiBaseUrl, "https://llm.example/v1");
  EXPECT_EQ(e.aiModel, "m-1");
  EXPECT_EQ(e.aiKeyFile, dir.Path() / "keys/ai.txt");
  EXPECT_EQ(Endpoints::Load(dir.Path() / "missing.ini").aiBaseUrl, "") << "no model unless configured";
}

TEST(InterpretationServiceTest, RefusedKeysAndMalformedCodesGetTheEmptyAnswerAndNoRequest) {
  InterpretationHarness h;
  h.desktop.clock.Set(MakeMarketTime(2026, 12, 14, 10, 30, 0));  // away from the turn of the hour
  h.StartService();
  std::string base = h.desktop.lines.DisplayBase() + "/display_im.php?";
  std::string key = h.desktop.lines.ApiKeyHourly();
  MarketTime now = h.desktop.clock.Now();
  for (const std::string& query :
       {std::string("id=002030&cz=") + kArt + "&api_key=0123456789abcdef0123456789abcdef",
        std::string("id=002030&cz=") + kArt + "&api_key=",
        std::string("id=002030&cz=") + kArt + "&api_key=" +
            dataservice::ExpectedHourKey(h.endpoints, now - std::chrono::hours(1)),
        std::string("id=002030&cz=") + kArt + "&api_key=" + h.desktop.lines.ApiKeyDaily(),
        std::string("id=02030&cz=") + kArt + "&api_key=" + key,
        std::string("id=0020301&cz=") + kArt + "&api_key=" + key,
        std::string("id=00203a&cz=") + kArt + "&api_key=" + key,
        std::string("id=002030&cz=AN2016%27%3B--&api_key=") + key,
        std::string("id=002030&cz=../../etc&api_key=") + key,
        std::string("id=002030&cz=") + std::string(65, 'A') + "&api_key=" + key,
        std::string("id=002030&api_key=") + key}) {
    EXPECT_EQ(h.Get(base + query), "") << query;
  }
  EXPECT_TRUE(h.service->Interpretations().WaitIdle(kDeadline));
  EXPECT_TRUE(h.textHost.Requests().empty());
}

TEST(InterpretationServiceTest, TheHourKeyHoldsForItsHourAndTwoMinutesEitherSide) {
  Endpoints e;
  MarketTime made = MakeMarketTime(2026, 12, 14, 10, 30, 0);
  std::string key = dataservice::ExpectedHourKey(e, made);
  std::string deepKey = dataservice::ExpectedHourKey(e, made, kCode);
  struct Case {
    MarketTime at;
    bool accepted;
  };
  for (const Case& c : {Case{MakeMarketTime(2026, 12, 14, 10, 0, 0), true},
                        Case{MakeMarketTime(2026, 12, 14, 10, 59, 59), true},
                        Case{MakeMarketTime(2026, 12, 14, 11, 1, 59), true},
                        Case{MakeMarketTime(2026, 12, 14, 11, 2, 1), false},
                        Case{MakeMarketTime(2026, 12, 14, 9, 58, 30), true},
                        Case{MakeMarketTime(2026, 12, 14, 9, 57, 0), false},
                        Case{MakeMarketTime(2026, 12, 14, 11, 30, 0), false},
                        Case{MakeMarketTime(2026, 12, 15, 10, 30, 0), false}}) {
    EXPECT_EQ(dataservice::HourKeyAccepted(e, c.at, key), c.accepted) << FormatDateTime(c.at);
    EXPECT_EQ(dataservice::HourKeyAccepted(e, c.at, deepKey, kCode), c.accepted) << FormatDateTime(c.at);
  }
  EXPECT_FALSE(dataservice::HourKeyAccepted(e, made, deepKey)) << "the item key is no hourly key";
  EXPECT_FALSE(dataservice::HourKeyAccepted(e, made, key, kCode));
  EXPECT_FALSE(dataservice::HourKeyAccepted(e, made, deepKey, "600001")) << "bound to its stock";
}

TEST(InterpretationServiceTest, ExtractsAndModelAnswersAreReadConservatively) {
  std::string longSentence(400, 'x');
  struct Extract {
    std::string content;
    std::string expected;
  };
  for (const Extract& c :
       {Extract{"证券代码：600001 证券简称：*ST甲 公告编号：2026-001\r\n甲公司\r\n关于重整的公告\r\n"
                "本公司董事会及全体董事保证本公告内容不存在任何虚假记载。\r\n"
                "法院已裁定受理公司重整申请。详见公告编号2026-000。\r\n特此公告。\r\n甲公司董事会\r\n2026年12月14日",
                "法院已裁定受理公司重整申请。详见公告编号2026-000。"},
        Extract{longSentence + "。", std::string(299, 'x') + "…"},
        Extract{"一、交易概述：\n\t\xE3\x80\x80公司拟出售资产。", "一、交易概述：公司拟出售资产。"},
        Extract{"甲公司\r\n2026年12月14日\r\n", ""}}) {
    EXPECT_EQ(dataservice::ExtractOf(c.content), c.expected) << c.content;
  }

  struct Answer {
    const char* body;
    const char* expected;
  };
  for (const Answer& c : {Answer{R"({"choices":[{"message":{"content":" 标题 ### 正文 "}}]})", "标题###正文"},
                          Answer{R"({"choices":[{"message":{"content":"标题\n正文一\n正文二"}}]})", "标题###正文一\n正文二"},
                          Answer{R"({"choices":[{"message":{"content":"只有一段"}}]})", "公告AI解读###只有一段"},
                          Answer{R"({"choices":[{"message":{"content":"标题###"}}]})", ""},
                          Answer{R"({"choices":[]})", ""},
                          Answer{R"({"error":{"message":"invalid key"}})", ""},
                          Answer{"not json", ""}}) {
    EXPECT_EQ(dataservice::ReadChatSummary(c.body), c.expected) << c.body;
  }
  for (const auto& [base, url] : std::initializer_list<std::pair<const char*, const char*>>{
           {"https://a.example", "https://a.example/v1/chat/completions"},
           {"https://a.example/v1/", "https://a.example/v1/chat/completions"},
           {"https://a.example/api/chat/completions", "https://a.example/api/chat/completions"}}) {
    EXPECT_EQ(dataservice::ChatCompletionsUrl(base), url);
  }
  // The key would cross the network in clear: refused.
  Endpoints e;
  e.aiBaseUrl = "http://192.0.2.7:8000";
  e.aiModel = "m";
  std::string said;
  EXPECT_FALSE(dataservice::LoadChatEndpoint(e, [&](const std::string& line) { said += line; }));
  EXPECT_NE(said.find("https://"), std::string::npos) << said;
}

}  // namespace
}  // namespace kestrova
