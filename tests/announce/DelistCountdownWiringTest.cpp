// The desktop's countdown alerts as the program connects them: read from
// line one's data service, alerted for a stock of the ST list or the
// watchlist, shown in the detail panel, and never alerted by a window whose
// run directory's monitors a watcher runs.
#include <gtest/gtest.h>

#include "AnnounceHarness.h"
#include "shell/MonitorLock.h"

namespace kestrova {
namespace {

using namespace mainform;

constexpr char kAnswer[] = R"({"day":"2026-12-14","days":20,"face_floor":1,"data":[
  {"code":"600001","name":"*ST甲","board":"沪市主板","close":0.8,"value":900000000,"value_floor":500000000,
   "face_days":10,"value_days":0},
  {"code":"600002","name":"*ST乙","board":"沪市主板","close":0.7,"value":900000000,"value_floor":500000000,
   "face_days":15,"value_days":0},
  {"code":"600003","name":"*ST丙","board":"沪市主板","close":0.6,"value":900000000,"value_floor":500000000,
   "face_days":19,"value_days":0}]})";

struct WiringHarness : test::AnnounceHarness {
  WiringHarness() {
    server.Answer("GET", "/api/delist_countdown.php", test::Reply(200, kAnswer));
    StRow row;
    row.cells[kColCode] = "600001";
    row.cells[kColName] = "*ST甲";
    program.stList.AppendRow(row);
    WatchRow watched;
    watched.cells[watch::kColCode] = "600002";
    program.watchlist.list.Replace({watched});
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const nlohmann::json& post : Posts()) {
      texts.push_back(post["content"]["text"].get<std::string>());
    }
    return texts;
  }
  void Look() {
    program.delistSchedule.Tick();
    ASSERT_TRUE(workers.WaitIdle(std::chrono::seconds(10)));
  }
};

TEST(DelistCountdownWiringTest, TheWindowAlertsTheStocksItFollowsAndThePanelNamesTheRun) {
  WiringHarness h;
  h.Look();
  EXPECT_EQ(h.Texts(), (std::vector<std::string>{"*ST甲(600001) 面值退市倒计时：已连续10个交易日收盘低于1元，还剩10个交易日",
                                                 "*ST乙(600002) 面值退市倒计时：已连续15个交易日收盘低于1元，还剩5个交易日"}))
      << "600003 is in neither list";
  h.program.detailPanel.OnRowClicked("600001");
  EXPECT_NE(h.program.mainForm.Caption(kDigestLabel).find("面值退市倒计时：已连续10个交易日"), std::string::npos);
  h.Look();
  EXPECT_EQ(h.Posts().size(), 2u);
}

TEST(DelistCountdownWiringTest, AWatcherHoldingTheMonitorLockAlertsInsteadOfTheWindow) {
  WiringHarness h;
  MonitorLock watcher(h.dir.Path());
  ASSERT_TRUE(watcher.TryAcquire("kestrova-watch"));
  h.program.monitors.Claim();
  h.Look();
  EXPECT_TRUE(h.Posts().empty());
  EXPECT_TRUE(h.platform.Sounds().empty());
  h.program.detailPanel.OnRowClicked("600001");
  EXPECT_NE(h.program.mainForm.Caption(kDigestLabel).find("面值退市倒计时"), std::string::npos)
      << "the panel still shows the countdown";

  watcher.Release();
  h.program.monitors.Look();
  h.Look();
  EXPECT_EQ(h.Posts().size(), 2u) << "once the window runs the monitors, it alerts";
}

}  // namespace
}  // namespace kestrova
