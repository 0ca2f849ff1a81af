#include <gtest/gtest.h>

#include "AnnounceHarness.h"

namespace kestrova {
namespace {

using namespace mainform;
using nlohmann::json;

TEST(ColumnChangeAlertsTest, EachColumnAsksAndSaysWhatItShould) {
  struct Case {
    int column;
    std::string text;
    const char* interpretation;  // what display_im.php answers
    const char* event;           // what display.php answers
    std::size_t imRequests;
    std::size_t eventRequests;
    std::string message;
    bool post;  // post message (else a text message)
  };
  const std::string pending = "AI正在生成中，请稍后再试";
  const Case cases[] = {
      {kColRestructuring, "2026-12-14|法院受理重整|AN5", "重整受理，预计年内完成", "", 2, 0,
       "*ST甲|[重整进展]|2026-12-14：重整受理，预计年内完成", true},
      {kColStProgress, "2026-12-14|撤销风险警示|AN21", pending.c_str(), "", 2, 0,
       "*ST甲|[ST进展公告]:2026-12-14|撤销风险警示|AN21", true},
      {kColEventDriven, "2026-12-14|2026-12-20|问询函|AN22", "", "事件解读正文", 1, 1, "[事件驱动] 事件解读正文", true},
      {kColEventDriven, "2026-12-14|2026-12-20|问询函|AN22", "", "ERROR", 1, 1,
       "*ST甲|[事件驱动]:2026-12-14|2026-12-20|问询函|AN22", true},
      {kColStTime, "2026-12-14|AN9|ST", "解读", "", 1, 0, "*ST甲|[]:2026-12-14|AN9|ST", true},
      {kColStReasons, "营收不足＋内控", "解读", "", 1, 0, "*ST甲|[ST原因]:营收不足＋内控", true},
      {kColResults, "\r\n营收2亿\n \r\n净利润-1亿\r\n", "解读", "", 1, 0, "*ST甲|[业绩简报]:营收2亿\n净利润-1亿", false},
      {kColPenalties, "2026-12-14|立案|处罚|AN25", "解读", "", 1, 0, "*ST甲|[立案与处罚]:2026-12-14|立案|处罚|AN25", true},
  };
  for (const Case& c : cases) {
    test::AnnounceHarness h;
    h.server.Answer("GET", "/display_im.php", test::Reply(200, c.interpretation));
    h.server.Answer("GET", "/display.php", test::Reply(200, c.event));
    h.program.changeAlerts.OnCellChanged({"600001", "*ST甲", "", c.column, c.text});

    EXPECT_EQ(h.server.RequestsTo("/display_im.php").size(), c.imRequests) << c.column;
    EXPECT_EQ(h.server.RequestsTo("/display.php").size(), c.eventRequests) << c.column;
    EXPECT_NE(h.shell.LogText().find(c.message + "\r\n\r\n"), std::string::npos) << c.column << " " << h.shell.LogText();
    auto posts = h.Posts();
    ASSERT_EQ(posts.size(), 1u) << c.column;
    if (c.post) {
      EXPECT_EQ(posts[0]["msg_type"], "post") << c.column;
      EXPECT_EQ(posts[0]["content"]["post"]["zh_cn"]["content"][0][0]["text"], c.message + ": ") << c.column;
    } else {
      EXPECT_EQ(posts[0]["msg_type"], "text") << c.column;
      EXPECT_EQ(posts[0]["content"]["text"], c.message) << c.column;
    }
    EXPECT_EQ(h.platform.Sounds().size(), 1u) << c.column;
  }
}

TEST(ColumnChangeAlertsTest, EventInterpretationAlwaysAsksLineOne) {
  test::AnnounceHarness h;
  h.endpoints.line2Host = "127.0.0.1:1";  // a dead line two
  h.program.mainForm.SetChecked(kLineTwoRadio, true);
  h.server.Answer("GET", "/display.php", test::Reply(200, "事件解读"));
  h.program.changeAlerts.OnCellChanged({"600001", "*ST甲", "", kColEventDriven, "2026-12-14|x|y|AN22"});
  auto request = h.server.RequestsTo("/display.php").at(0);
  EXPECT_EQ(request.rawQuery, "id=600001&cz=sj_jieshi&api_key=" + h.program.lines.ApiKeyHourly());
  EXPECT_NE(h.shell.LogText().find("[事件驱动] 事件解读"), std::string::npos);
}

TEST(ColumnChangeAlertsTest, RefreshChangeRaisesTheAlertEndToEnd) {
  test::AnnounceHarness h;
  h.server.Answer("GET", "/api/stlist.php",
                  test::Reply(200, R"({"totle":1,"data":[{"stockid":"600001","name":"*ST甲","an_info":"2026-10-01|旧|AN1"}]})"));
  h.program.fullFetch.Start();
  h.workers.WaitIdle();
  h.server.Answer("GET", "/api/stannupdate.php", test::Reply(200, R"({"totle":1,"data":[{"stockid":"600001",
      "an_info":"2026-12-14|新进展|AN2"}]})"));
  h.server.Answer("GET", "/display_im.php", test::Reply(200, "撤销退市风险警示"));
  h.program.refresh.StInfoRefresh();
  EXPECT_EQ(h.program.stList.Cell(0, kColStProgress), "2026-12-14|新进展|AN2");
  EXPECT_NE(h.shell.LogText().find("*ST甲|[ST进展公告]|2026-12-14：撤销退市风险警示"), std::string::npos);
  EXPECT_EQ(h.Posts().size(), 1u);
}

}  // namespace
}  // namespace kestrova
