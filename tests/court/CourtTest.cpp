// The restructuring watch list and the court monitor against a loopback fake
// of the bankruptcy case site, with real files in a temporary run directory.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "announce/AnnounceHarness.h"
#include "common/AtomicFile.h"
#include "common/Gbk.h"

namespace kestrova {
namespace {

using namespace mainform;

constexpr char kSearchPath[] = "/pcajxxw/searchKey/gjsslb";

std::string CourtPage(const std::string& when) {
  return R"(<div id="gjsslb"><ul><li><span class="time">)" + when + "</span></li></ul></div>";
}

StRow Stock(const char* seq, const char* code, const char* name, const char* company, bool ticked = false) {
  StRow row;
  row.cells[kColSequence] = seq;
  row.cells[kColCode] = code;
  row.cells[kColName] = name;
  row.cells[kColCompanyName] = company;
  row.checked = ticked;
  return row;
}

struct CourtHarness : test::AnnounceHarness {
  explicit CourtHarness(MarketTime now = MakeMarketTime(2026, 12, 14, 10, 0, 0)) : AnnounceHarness(now) {
    endpoints.courtBase = server.BaseUrl();
    program.stList.AppendRows({Stock("1", "600001", "*ST甲", "甲重工股份有限公司"),
                               Stock("2", "600002", "ST乙", "乙科技股份有限公司"),
                               Stock("3", "600003", "*ST丙", "丙药业股份有限公司")});
  }
  CourtWatchList& list() { return program.courtList; }
  CourtMonitor& court() { return program.court; }
  std::filesystem::path File() const { return dir.Path() / "Data" / "pccz.pr"; }
  std::vector<std::string> Searched() const {
    std::vector<std::string> texts;
    for (const test::RecordedRequest& r : server.RequestsTo(kSearchPath)) {
      texts.push_back(nlohmann::json::parse(r.body)["search"].get<std::string>());
    }
    return texts;
  }
};

TEST(CourtWatchListTest, FileLoadsWithoutEmptyPartsAndKeepsCommasOut) {
  CourtHarness h;
  std::filesystem::create_directories(h.File().parent_path());
  WriteFileAtomically(h.File(), Utf8ToGbk("甲重工股份有限公司,,乙科技股份有限公司>乙科技,"));
  h.list().LoadCourtFile();
  EXPECT_EQ(h.list().Entries(), (std::vector<std::string>{"甲重工股份有限公司", "乙科技股份有限公司>乙科技"}));

  // A company whose name holds a comma would split into two at the next start.
  h.program.stList.AppendRow(Stock("4", "600004", "ST丁", "丁,戊控股有限公司"));
  h.list().AddFromList("600004");
  EXPECT_EQ(h.list().Entries().back(), "丁，戊控股有限公司");
  EXPECT_NE(h.shell.WorkStatus().find("逗号已改为全角"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(h.File()),
            Utf8ToGbk("甲重工股份有限公司,乙科技股份有限公司>乙科技,丁，戊控股有限公司"));
  h.list().LoadCourtFile();
  EXPECT_EQ(h.list().Entries().size(), 3u) << "the next start reads three entries, not four";
}

TEST(CourtWatchListTest, AddModifyBatchAndDelete) {
  CourtHarness h;
  h.program.stList.SetCurrentCode("600002");
  h.program.mainForm.SetText(kCourtAddEdit, "乙科");
  h.list().AddOrModify();
  h.program.mainForm.SetText(kCourtAddEdit, "乙科");
  h.list().AddOrModify();  // the same entry again adds nothing
  EXPECT_EQ(h.list().Entries(), std::vector<std::string>{"乙科技股份有限公司>乙科"});
  EXPECT_EQ(h.program.mainForm.Text(kCourtAddEdit), "");

  h.list().OnItemSelected(0);
  EXPECT_EQ(h.program.mainForm.Text(kCourtAddEdit), "乙科技股份有限公司>乙科");
  h.program.mainForm.SetText(kCourtAddEdit, "乙科技股份有限公司>乙科技");
  h.list().AddOrModify();  // with ">": the current entry changes, the file not yet
  EXPECT_EQ(h.list().Entries(), std::vector<std::string>{"乙科技股份有限公司>乙科技"});
  EXPECT_EQ(ReadWholeFile(h.File()), Utf8ToGbk("乙科技股份有限公司>乙科"));

  // A batch stops at the first ticked row without a full name.
  h.program.stList.SetCheckedByCode("600001", true);
  h.program.stList.AppendRow(Stock("4", "600004", "ST丁", "", true));
  h.program.stList.AppendRow(Stock("5", "600005", "ST戊", "戊股份有限公司", true));
  h.list().BatchAdd();
  EXPECT_EQ(h.list().Entries(), (std::vector<std::string>{"乙科技股份有限公司>乙科技", "甲重工股份有限公司"}));
  EXPECT_EQ(h.platform.Messages().back().text, "批量添加完成！");

  h.list().SetCurrent(0);
  h.list().CopyName();
  EXPECT_EQ(h.platform.Clipboard(), "乙科技");
  h.list().DeleteCurrent();
  EXPECT_EQ(ReadWholeFile(h.File()), Utf8ToGbk("甲重工股份有限公司"));
  h.list().ClearAll();
  EXPECT_TRUE(h.list().Entries().empty());
  EXPECT_EQ(ReadWholeFile(h.File()), Utf8ToGbk("甲重工股份有限公司")) << "clearing does not write the file";
}

// One round per case against the fake site, run twice where the second round
// must stay silent.
TEST(CourtMonitorTest, RoundsAlertOnFreshActivityOnce) {
  struct Case {
    const char* name;
    MarketTime now;
    bool timed;
    int status;
    std::string body;
    int alerts;          // "重整网有新动态" log lines after two rounds
    bool retryWait;      // the 10 s wait of a blocked site
    bool searched;
  };
  const MarketTime monday = MakeMarketTime(2026, 12, 14, 10, 0, 0);
  const Case cases[] = {
      {"hours ago", monday, false, 200, CourtPage("3小时前"), 1, false, true},
      {"minutes ago", monday, true, 200, CourtPage("25分钟前"), 1, false, true},
      {"days ago", monday, false, 200, CourtPage("2026-12-01"), 0, false, true},
      {"blocked site", monday, false, 200, "<html>访问受限</html>", 0, true, true},
      {"empty answer", monday, false, 200, "", 0, false, true},
      {"timed at night", MakeMarketTime(2026, 12, 14, 19, 0, 0), true, 200, CourtPage("3小时前"), 0, false, false},
      {"timed on Saturday", MakeMarketTime(2026, 12, 19, 10, 0, 0), true, 200, CourtPage("3小时前"), 0, false, false},
      {"untimed at night", MakeMarketTime(2026, 12, 14, 19, 0, 0), false, 200, CourtPage("3小时前"), 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CourtHarness h(c.now);
    h.server.Answer("POST", kSearchPath, test::Reply(c.status, c.body));
    h.program.mainForm.SetCombo(kCourtList, {{"甲重工股份有限公司>甲重工", 0}}, -1, "");
    h.court().CourtPollRound(c.timed);
    h.court().CourtPollRound(c.timed);
    int alerts = 0;
    std::string log = h.shell.LogText();
    for (std::size_t at = log.find("重整网有新动态"); at != std::string::npos; at = log.find("重整网有新动态", at + 1)) {
      ++alerts;
    }
    EXPECT_EQ(alerts, c.alerts);
    EXPECT_EQ(h.Posts().size(), static_cast<std::size_t>(c.alerts));
    EXPECT_EQ(h.list().Ticked(0), c.alerts > 0);
    EXPECT_EQ(h.platform.Waited() >= std::chrono::seconds(10), c.retryWait);
    EXPECT_EQ(!h.Searched().empty(), c.searched);
    if (!c.searched) {
      EXPECT_NE(h.shell.WorkStatus().find("非工作时间不进行采集！"), std::string::npos);
    }
    if (c.alerts > 0) {
      // Searched with the search text, matched with the company part.
      EXPECT_EQ(h.Searched().front(), "甲重工");
      EXPECT_NE(log.find("ID:1 股票名称：*ST甲 600001 重整网有新动态,公司名称：甲重工股份有限公司"),
                std::string::npos);
      EXPECT_EQ(h.Posts().front()["content"]["text"],
                "重整网有新动态 ID:1 股票名称：*ST甲 600001,公司名称：甲重工股份有限公司");
      ASSERT_FALSE(h.platform.Sounds().empty());
      EXPECT_EQ(h.platform.Sounds().front().clip, AlertClip::C);
      EXPECT_TRUE(h.platform.Sounds().front().looped);
      EXPECT_EQ(h.program.stList.CurrentCode(), "600001");
    }
  }
}

// The user deletes an entry above the one being searched: every company
// still alerts once, and the alert ticks its own entry.
TEST(CourtMonitorTest, AnEntryDeletedDuringARoundShiftsNoAlertToAnother) {
  CourtHarness h;
  bool deleted = false;
  h.server.Answer("POST", kSearchPath, [&](const test::RecordedRequest& request) {
    std::string search = nlohmann::json::parse(request.body)["search"].get<std::string>();
    if (search == "甲重工股份有限公司" && !deleted) {
      deleted = true;
      h.list().SetCurrent(0);
      h.list().DeleteCurrent();
    }
    return test::Reply(200, CourtPage(search == "丙药业股份有限公司" ? "2026-12-01" : "3小时前"));
  });
  h.program.mainForm.SetCombo(kCourtList, {{"丙药业股份有限公司", 0}, {"甲重工股份有限公司", 0}, {"乙科技股份有限公司", 0}},
                              -1, "");
  h.court().CourtPollRound(false);
  h.court().CourtPollRound(false);
  const std::string log = h.shell.LogText();
  for (const char* company : {"甲重工股份有限公司", "乙科技股份有限公司"}) {
    const std::string line = std::string("重整网有新动态,公司名称：") + company;
    std::size_t first = log.find(line);
    EXPECT_NE(first, std::string::npos) << company;
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << company << " alerts once";
  }
  EXPECT_EQ(h.list().Entries(), (std::vector<std::string>{"甲重工股份有限公司", "乙科技股份有限公司"}));
  EXPECT_TRUE(h.list().Ticked(0));
  EXPECT_TRUE(h.list().Ticked(1));
}

// The round's tick and the user's changes read and write the list in one
// step each, so none undoes another.
TEST(CourtWatchListTest, TicksAndEditsRacingKeepEveryChange) {
  CourtHarness h;
  std::vector<ComboItem> items;
  for (int i = 0; i < 200; ++i) {
    items.push_back({"公司" + std::to_string(i), 0});
  }
  h.program.mainForm.SetCombo(kCourtList, items, -1, "");
  std::thread round([&] {
    for (int i = 0; i < 200; i += 2) {
      h.list().ClaimAlert("公司" + std::to_string(i));
    }
  });
  for (int i = 0; i < 100; ++i) {
    h.program.stList.SetCurrentCode(i % 2 == 0 ? "600001" : "600002");
    h.program.mainForm.SetText(kCourtAddEdit, "新" + std::to_string(i));
    h.list().AddOrModify();
  }
  round.join();
  const Control list = h.program.mainForm.Get(kCourtList);
  ASSERT_EQ(list.items.size(), 300u) << "no add was lost";
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(list.items[static_cast<std::size_t>(i)].value, i % 2 == 0 ? 1 : 0) << i;
  }
}

TEST(CourtMonitorTest, ATickDuringARoundStartsNoSecondRound) {
  CourtHarness h;
  test::ScriptedAnswer slow = test::Reply(200, CourtPage("2026-12-01"));
  slow.delay = std::chrono::milliseconds(500);
  h.server.Answer("POST", kSearchPath, slow);
  h.program.mainForm.SetCombo(kCourtList, {{"甲重工股份有限公司", 0}, {"乙科技股份有限公司", 0}}, -1, "");
  auto first = std::async(std::launch::async, [&] { h.court().CourtPollRound(true); });
  ASSERT_TRUE(h.server.WaitForRequests(1, std::chrono::seconds(5)));
  h.court().CourtPollRound(true);  // the tick: returns at once
  EXPECT_EQ(h.server.RequestsTo(kSearchPath).size(), 1u);
  first.get();
  EXPECT_EQ(h.Searched(), (std::vector<std::string>{"甲重工股份有限公司", "乙科技股份有限公司"}));
}

TEST(CourtMonitorTest, IntervalBelowTheFloorRunsOneRoundAndSetsNoTimer) {
  CourtHarness h;
  h.server.Answer("POST", kSearchPath, test::Reply(200, CourtPage("2026-12-01")));
  h.program.mainForm.SetText(kCourtIntervalEdit, "60");
  h.court().StartCourtMonitor();
  h.workers.WaitIdle();
  EXPECT_FALSE(h.court().TimerRunning());
  EXPECT_EQ(h.platform.Messages().back().text, "间隔刷新时间在90秒以上，否则会被网站风控");
  EXPECT_FALSE(h.program.mainForm.Enabled(kCourtStartButton));
  EXPECT_FALSE(h.program.mainForm.Enabled(kCourtStopButton));

  h.court().OnIntervalEditFinished();
  EXPECT_EQ(h.program.mainForm.Text(kCourtIntervalEdit), "90");
  EXPECT_EQ(h.platform.Messages().back().title, "报错");

  h.court().StartCourtMonitor();
  EXPECT_TRUE(h.court().TimerRunning());
  EXPECT_TRUE(h.program.mainForm.Enabled(kCourtStopButton));
  h.court().StopCourtMonitor();
  EXPECT_FALSE(h.court().TimerRunning());
  EXPECT_TRUE(h.program.mainForm.Enabled(kCourtStartButton));
  EXPECT_NE(h.shell.WorkStatus().find("重整监控已停止..."), std::string::npos);
  h.workers.WaitIdle();
}

}  // namespace
}  // namespace kestrova
