#include <gtest/gtest.h>

#include <atomic>

#include "AnnounceHarness.h"

namespace kestrova {
namespace {

using namespace mainform;
using nlohmann::json;

json Item(const std::string& code, const std::string& title, const std::string& name = "*ST甲") {
  return {{"stname", name}, {"leixing", "重大事项"}, {"title", title}, {"sid", "600001"},
          {"ann_code", code}, {"data_time", "2026-12-14 15:31:02"}};
}

std::string Feed(const std::vector<json>& items) {
  return json{{"totle", std::to_string(items.size())}, {"data", items}}.dump(-1, ' ', true);
}

void ServeFeed(test::AnnounceHarness& h, const std::vector<json>& items) {
  h.server.Answer("GET", "/api/stann.php", test::Reply(200, Feed(items)));
}

void ServeInterpretation(test::AnnounceHarness& h, std::string text) {
  h.server.Answer("GET", "/display_im.php", test::Reply(200, std::move(text)));
}

TEST(ServerFeedTest, TitlesAreJudgedByTheKeywordTables) {
  struct Case {
    const char* title;
    Judgement judgement;
  };
  for (const Case& c : {Case{"关于控股股东股份质押的公告", Judgement::AlertWorthy},
                        Case{"关于召开股东会决议的公告", Judgement::Silent},
                        Case{"2025年年度报告摘要", Judgement::AlertWorthy},
                        Case{"关于股权转让的说明", Judgement::Silent},
                        Case{"关于股权转让的说明及年度报告", Judgement::AlertWorthy},
                        Case{"关于公司股票可能被终止上市的风险提示公告", Judgement::Silent},
                        Case{"关于股票交易风险警示的公告", Judgement::Silent},
                        Case{"董事会会议纪要", Judgement::Silent}}) {
    EXPECT_EQ(JudgeTitle(c.title), c.judgement) << c.title;
  }
}

TEST(ServerFeedTest, PassScenarios) {
  struct Case {
    const char* label;
    std::string title;
    std::string interpretation;
    int storedFlag;
    int posts;
    int interpretationRequests;
  };
  const Case cases[] = {
      {"interest keyword", "关于控股股东股份质押的公告", "质押比例下降###控股股东解除质押1000万股", 0, 1, 1},
      {"routine keyword", "关于股份质押的会议决议公告", "unused", 3, 0, 0},
      {"annual report lifts the routine rule", "2025年年度报告摘要及说明", "年报亏损", 0, 1, 1},
      {"delisting is excluded", "关于股权可能终止上市的公告", "unused", 3, 0, 0},
      {"no interest", "董事会会议纪要", "unused", 3, 0, 0},
      {"pending", "关于重大资产出售的公告", "AI正在生成中，请稍后再试", 1, 0, 1},
      {"failed interpretation", "关于重大资产出售的公告", "ERROR", 1, 0, 1},
  };
  for (const Case& c : cases) {
    test::AnnounceHarness h;
    ServeFeed(h, {Item("AN1", c.title)});
    ServeInterpretation(h, c.interpretation);
    h.program.feed.FeedPass();
    EXPECT_EQ(h.Stored(), (std::map<std::string, int>{{"AN1", c.storedFlag}})) << c.label;
    EXPECT_EQ(h.Posts().size(), static_cast<std::size_t>(c.posts)) << c.label;
    EXPECT_EQ(h.server.RequestsTo("/display_im.php").size(), static_cast<std::size_t>(c.interpretationRequests))
        << c.label;
    EXPECT_EQ(h.platform.Sounds().size(), static_cast<std::size_t>(c.posts)) << c.label;
  }
}

TEST(ServerFeedTest, AlertCarriesInterpretationHeadlineAndPdf) {
  test::AnnounceHarness h;
  ServeFeed(h, {Item("AN202612140001", "关于控股股东股份质押的公告")});
  ServeInterpretation(h, "质押比例下降###\r\n控股股东\"解除\"质押\n\r\n1000万股\r\n");
  h.program.feed.FeedPass();

  auto request = h.server.RequestsTo("/display_im.php").at(0);
  EXPECT_EQ(request.rawQuery, "id=600001&cz=AN202612140001&api_key=" + h.program.lines.ApiKeyHourly());
  auto posts = h.Posts();
  ASSERT_EQ(posts.size(), 1u);
  const json& zh = posts[0]["content"]["post"]["zh_cn"];
  EXPECT_EQ(zh["title"], "质押比例下降");
  EXPECT_EQ(zh["content"][0][0]["text"], "*ST甲|[重大事项]|2026-12-14：控股股东\"解除\"质押1000万股: ");
  EXPECT_EQ(zh["content"][0][1]["href"], "https://pdf.dfcfw.com/pdf/H2_AN202612140001_1.pdf");
  EXPECT_NE(h.shell.LogText().find("*ST甲|[重大事项]|2026-12-14：控股股东\"解除\"质押1000万股"), std::string::npos);
  ASSERT_EQ(h.platform.Sounds().size(), 1u);
  EXPECT_EQ(h.platform.Sounds()[0].clip, AlertClip::A);
  EXPECT_FALSE(h.platform.Sounds()[0].looped);
}

TEST(ServerFeedTest, PendingIsAlertedExactlyOnceWhenReady) {
  test::AnnounceHarness h;
  ServeFeed(h, {Item("AN1", "关于重大资产出售的公告")});
  ServeInterpretation(h, "AI正在生成中，请稍后再试");
  h.program.feed.FeedPass();
  EXPECT_EQ(h.Stored()["AN1"], 1);
  EXPECT_TRUE(h.Posts().empty());

  ServeInterpretation(h, "出售资产获得现金2亿元");
  h.program.feed.FeedPass();
  h.program.feed.FeedPass();
  EXPECT_EQ(h.Stored()["AN1"], 0);
  ASSERT_EQ(h.Posts().size(), 1u) << "one alert, on the pass that got the text";
  EXPECT_EQ(h.server.RequestsTo("/display_im.php").size(), 2u) << "a stored 0 is not asked for again";
  std::string log = h.shell.LogText();
  EXPECT_EQ(log.find("出售资产获得现金2亿元"), log.rfind("出售资产获得现金2亿元"));
}

TEST(ServerFeedTest, ChannelsOffStillLogAndStore) {
  test::AnnounceHarness h;
  h.program.mainForm.SetChecked(kFeishuAlertCheck, false);
  h.program.mainForm.SetChecked(kSoundAlertCheck, false);
  ServeFeed(h, {Item("AN1", "关于控股股东股份质押的公告")});
  ServeInterpretation(h, "解除质押");
  h.program.feed.FeedPass();
  EXPECT_EQ(h.Stored()["AN1"], 0);
  EXPECT_TRUE(h.Posts().empty());
  EXPECT_TRUE(h.platform.Sounds().empty());
  EXPECT_NE(h.shell.LogText().find("*ST甲|[重大事项]|2026-12-14：解除质押"), std::string::npos);
}

TEST(ServerFeedTest, ShorterServerListClearsTheTableFirst) {
  test::AnnounceHarness h;
  ServeFeed(h, {Item("AN1", "董事会会议纪要"), Item("AN2", "董事会会议纪要"), Item("AN3", "董事会会议纪要")});
  h.program.feed.FeedPass();
  EXPECT_EQ(h.Stored().size(), 3u);
  ServeFeed(h, {Item("AN9", "董事会会议纪要")});
  h.program.feed.FeedPass();
  EXPECT_EQ(h.Stored(), (std::map<std::string, int>{{"AN9", 3}}));
}

TEST(ServerFeedTest, SeedingMarksTheListSeenAndClearsAfterTheClose) {
  for (bool afterClose : {true, false}) {
    test::AnnounceHarness h(afterClose ? MakeMarketTime(2026, 12, 11, 16, 0, 0)    // Friday 16:00
                                       : MakeMarketTime(2026, 12, 11, 10, 0, 0));  // Friday 10:00
    h.program.store.AddAnnouncement({"*ST乙", "x", "旧公告", "2026-12-10", "OLD", "600002"}, SendFlag::Alerted);
    h.program.store.AddAnnouncement({"*ST甲", "x", "已有", "2026-12-10", "AN1", "600001"}, SendFlag::Alerted);
    ServeFeed(h, {Item("AN1", "关于控股股东股份质押的公告"), Item("AN2", "关于重大资产出售的公告")});
    h.program.feed.SeedFeed();
    std::map<std::string, int> expected = afterClose ? std::map<std::string, int>{{"AN1", 3}, {"AN2", 3}}
                                                     : std::map<std::string, int>{{"OLD", 0}, {"AN1", 0}, {"AN2", 3}};
    EXPECT_EQ(h.Stored(), expected) << (afterClose ? "16:00" : "10:00");
    EXPECT_TRUE(h.Posts().empty());
    EXPECT_EQ(h.server.RequestsTo("/display_im.php").size(), 0u);
    auto seed = h.server.RequestsTo("/api/stann.php").at(0);
    EXPECT_EQ(seed.Header("Accept-Encoding"), "identity") << "seeding reads the feed through WinHttpFetch";
  }
}

TEST(ServerFeedTest, EmptyOrBrokenFeedDoesNothing) {
  for (const char* body : {"", "not json", R"({"totle":0,"data":[]})", R"({"data":[{"ann_code":"AN1"}]})"}) {
    test::AnnounceHarness h;
    h.server.Answer("GET", "/api/stann.php", test::Reply(200, body));
    h.program.feed.FeedPass();
    EXPECT_TRUE(h.Stored().empty()) << body;
    EXPECT_EQ(h.shell.LogText(), "") << body;
  }
}

TEST(ServerFeedTest, BadFeedAnswersStoreNothingAndKeepRunning) {
  const std::string deep = std::string(50000, '[') + std::string(50000, ']');
  struct Case {
    const char* label;
    int status;
    std::string body;
    std::vector<std::string> stored;
  };
  const Case cases[] = {
      {"500 with a page", 500, Feed({Item("AN1", "董事会会议纪要")}), {}},
      {"nested 50,000 deep", 200, deep, {}},
      {"deep inside an item", 200, R"({"totle":1,"data":[{"ann_code":"AN1","title":)" + deep + "}]}", {}},
      {"data is an object", 200, R"({"totle":1,"data":{"a":{"ann_code":"AN1","title":"x"}}})", {}},
      {"items that are no objects", 200,
       R"({"totle":4,"data":[null,"AN7",{"ann_code":"AN1","title":null},[{"ann_code":"AN8"}]]})", {"AN1"}},
      {"a count of 1e30", 200, R"({"totle":1e30,"data":[{"ann_code":"AN1","title":"x"}]})", {"AN1"}},
  };
  for (const Case& c : cases) {
    for (bool seeding : {false, true}) {
      test::AnnounceHarness h;
      h.server.Answer("GET", "/api/stann.php", test::Reply(c.status, c.body));
      seeding ? h.program.feed.SeedFeed() : h.program.feed.FeedPass();
      std::vector<std::string> stored;
      for (const auto& [code, flag] : h.Stored()) {
        stored.push_back(code);
        EXPECT_EQ(flag, 3) << c.label;
      }
      EXPECT_EQ(stored, c.stored) << c.label << (seeding ? " (seeding)" : " (pass)");
      EXPECT_TRUE(h.Posts().empty()) << c.label;
    }
  }
}

TEST(ServerFeedTest, ErrorPageIsNoInterpretation) {
  test::AnnounceHarness h;
  ServeFeed(h, {Item("AN1", "关于控股股东股份质押的公告")});
  h.server.Answer("GET", "/display_im.php", test::Reply(500, "<html>质押 Internal Server Error</html>"));
  h.program.feed.FeedPass();
  EXPECT_EQ(h.Stored()["AN1"], 1) << "still awaiting its text";
  EXPECT_TRUE(h.Posts().empty());
}

// The reported fault: after one short answer the table was cleared and the
// next full answer alerted every old announcement again (7 posts for 1 new).
TEST(ServerFeedTest, ShortAnswerNeverAlertsAnAnnouncementTwice) {
  test::AnnounceHarness h;
  ServeInterpretation(h, "控股股东解除质押");
  std::vector<json> items;
  for (int i = 1; i <= 6; ++i) {
    items.push_back(Item("AN" + std::to_string(i), "关于控股股东股份质押的公告"));
  }
  items.push_back(Item("SILENT", "董事会会议纪要"));
  ServeFeed(h, items);
  h.program.feed.FeedPass();
  ASSERT_EQ(h.Posts().size(), 6u);

  ServeFeed(h, {items[0]});  // a short answer: the table is cleared
  h.program.feed.FeedPass();
  EXPECT_EQ(h.Stored(), (std::map<std::string, int>{{"AN1", 0}})) << "stored again as it was";

  items.push_back(Item("AN9", "关于控股股东股份质押的公告"));
  ServeFeed(h, items);
  h.program.feed.FeedPass();
  EXPECT_EQ(h.Posts().size(), 7u) << "one post for the one new announcement";
  EXPECT_EQ(h.Stored().size(), 8u);
  EXPECT_EQ(h.Stored()["SILENT"], 3);
  EXPECT_EQ(h.server.RequestsTo("/display_im.php").size(), 7u) << "settled ones are not judged again";
}

TEST(ServerFeedTest, SettledCodesSurviveARestartAndEndWithTheDay) {
  test::AnnounceHarness h;
  ServeFeed(h, {Item("AN1", "关于控股股东股份质押的公告"), Item("AN2", "关于重大资产出售的公告")});
  h.server.Answer("GET", "/display_im.php", [](const test::RecordedRequest& r) {
    // AN2's text is not ready yet.
    return test::Reply(200, r.rawQuery.find("cz=AN2") != std::string::npos ? "AI正在生成中，请稍后再试" : "解除质押");
  });
  h.program.feed.FeedPass();
  ASSERT_EQ(h.Posts().size(), 1u);

  // A restart: the store is opened again on the same file.
  h.program.store.Layer().CloseDB();
  ASSERT_TRUE(h.program.store.Connect(AnnouncementDatabasePath(h.dir.Path())));
  h.program.store.ClearAnnouncements();
  h.program.feed.FeedPass();
  EXPECT_EQ(h.Posts().size(), 1u) << "AN1 was alerted today";
  EXPECT_EQ(h.Stored(), (std::map<std::string, int>{{"AN1", 0}, {"AN2", 1}}));

  // AN2 was only awaiting: after a clear it alerts once, when its text is ready.
  ServeInterpretation(h, "出售资产获得现金2亿元");
  h.program.store.ClearAnnouncements();
  h.program.feed.FeedPass();
  h.program.feed.FeedPass();
  EXPECT_EQ(h.Posts().size(), 2u);

  // The next day, a cleared table judges the list afresh.
  h.clock.Set(MakeMarketTime(2026, 12, 15, 16, 0, 0));
  h.program.store.ClearAnnouncements();
  h.program.feed.FeedPass();
  EXPECT_EQ(h.Posts().size(), 4u);
}

TEST(ServerFeedTest, SeedingAndAPassTogetherStoreAndAlertNothingTwice) {
  test::AnnounceHarness h;
  ServeInterpretation(h, "解除质押");
  const std::string feed = Feed({Item("AN1", "关于控股股东股份质押的公告"), Item("AN2", "关于重大资产出售的公告")});
  // While seeding waits for the server, the refresh tick asks for a pass.
  bool passAsked = false;
  h.server.Answer("GET", "/api/stann.php", [&](const test::RecordedRequest&) {
    if (!passAsked) {
      passAsked = true;
      h.program.feed.FeedPass();
    }
    return test::Reply(200, feed);
  });
  h.program.feed.SeedFeed();
  EXPECT_TRUE(passAsked);
  EXPECT_EQ(h.Stored(), (std::map<std::string, int>{{"AN1", 3}, {"AN2", 3}}));
  EXPECT_EQ(h.program.store.CountAnnouncements(), 2) << "each stored once";
  EXPECT_TRUE(h.Posts().empty());
  EXPECT_EQ(h.server.RequestsTo("/api/stann.php").size(), 1u) << "the pass did not run beside the seeding";
}

// Feishu refuses for the moment, then takes posts again: every alert is in
// the log at once, its post waits in the store and is sent by the next pass
// that Feishu answers, each exactly once. A refusal that retrying cannot
// mend settles it at once.
TEST(ServerFeedTest, APostFeishuDidNotTakeIsSentByTheNextPassExactlyOnce) {
  struct Case {
    const char* label;
    test::ScriptedAnswer refusal;
    std::size_t triedFirst;  // posts tried in the refused pass
    int flagAfter;           // both announcements' send_flag after it
    int undelivered;
    const char* logged;      // the failure, in words
  };
  test::ScriptedAnswer cut = test::Reply(200, R"({"code":0,"msg":"success"})");
  cut.cut = true;
  const Case cases[] = {
      {"throttled", test::Reply(429, "Too Many Requests"), 1, 2, 2, "飞书限流"},
      {"connection closed", cut, 1, 2, 2, "飞书关闭了连接"},
      {"an error answer about the message", test::Reply(200, R"({"code":9499,"msg":"Bad Request"})"), 2, 2, 2,
       "9499"},
      {"signature refused", test::Reply(200, R"({"code":19021,"msg":"sign match fail"})"), 2, 0, 0, "19021"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test::AnnounceHarness h;
    h.program.webhooks.SetLimits(WebhookSender::Limits{.retries = 0});
    std::atomic<bool> refusing{true};
    h.server.Answer("POST", test::kWebhookPath, [&](const test::RecordedRequest&) {
      return refusing ? c.refusal : test::Reply(200, R"({"code":0,"msg":"success","data":{}})");
    });
    ServeFeed(h, {Item("AN1", "关于控股股东股份质押的公告"), Item("AN2", "关于重大资产出售的公告")});
    ServeInterpretation(h, "出售资产获得现金2亿元");
    h.program.feed.FeedPass();
    EXPECT_EQ(h.Posts().size(), c.triedFirst);
    EXPECT_EQ(h.Stored(), (std::map<std::string, int>{{"AN1", c.flagAfter}, {"AN2", c.flagAfter}}));
    EXPECT_EQ(h.program.feed.UndeliveredAlerts(), c.undelivered);
    std::string log = h.shell.LogText();
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_NE(log.find("*ST甲|[重大事项]"), std::string::npos) << "logged before any post: " << log;

    refusing = false;
    h.program.feed.FeedPass();
    h.program.feed.FeedPass();
    std::map<std::string, int> delivered;
    std::vector<json> posts = h.Posts();
    for (std::size_t i = c.triedFirst; i < posts.size(); ++i) {
      std::string link = posts[i]["content"]["post"]["zh_cn"]["content"][0][1]["href"];
      ++delivered[link.find("AN1") != std::string::npos ? "AN1" : "AN2"];
    }
    if (c.undelivered > 0) {
      EXPECT_EQ(delivered, (std::map<std::string, int>{{"AN1", 1}, {"AN2", 1}})) << "each re-sent once";
    } else {
      EXPECT_TRUE(delivered.empty()) << "a refused signature is not sent again";
    }
    EXPECT_EQ(h.Stored(), (std::map<std::string, int>{{"AN1", 0}, {"AN2", 0}}));
    EXPECT_EQ(h.program.feed.UndeliveredAlerts(), 0);
    log = h.shell.LogText();
    std::size_t logged = 0;
    for (std::size_t at = log.find("出售资产获得现金2亿元"); at != std::string::npos;
         at = log.find("出售资产获得现金2亿元", at + 1)) {
      ++logged;
    }
    EXPECT_EQ(logged, 2u) << "each alert logged once: " << log;
  }
}

// A process killed after the log line, before its post: a fresh feed on the
// same store posts it, once, and alerts nothing else again.
TEST(ServerFeedTest, APostQueuedBeforeAKillIsSentByAFreshFeedOnce) {
  test::AnnounceHarness h;
  ServeFeed(h, {Item("AN1", "关于控股股东股份质押的公告")});
  ServeInterpretation(h, "解除质押");
  const Announcement a{"*ST甲", "重大事项", "关于控股股东股份质押的公告", "2026-12-14 15:31:02", "AN1", "600001"};
  ASSERT_TRUE(h.program.store.QueueAlertPost(a, R"({"msg_type":"text","content":{"text":"AN1 解除质押"}})"));

  h.program.store.Layer().CloseDB();
  ASSERT_TRUE(h.program.store.Connect(AnnouncementDatabasePath(h.dir.Path())));
  ServerFeed fresh(h.services, h.program.mainForm, h.program.lines, h.program.store, h.program.notifier);
  fresh.FeedPass();
  fresh.FeedPass();
  std::vector<json> posts = h.Posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0]["content"]["text"], "AN1 解除质押");
  EXPECT_EQ(h.Stored(), (std::map<std::string, int>{{"AN1", 0}}));
  EXPECT_EQ(h.server.RequestsTo("/display_im.php").size(), 0u) << "not judged again";
}

}  // namespace
}  // namespace kestrova
