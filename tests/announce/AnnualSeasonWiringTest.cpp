// The desktop's annual-season alerts as the program connects them: read from
// line one's data service, alerted for a stock of the ST list or of the
// watchlist, and never by a window whose run directory's monitors a watcher
// runs.
#include <gtest/gtest.h>

#include "AnnounceHarness.h"
#include "shell/MonitorLock.h"

namespace kestrova {
namespace {

using namespace mainform;

// Three stocks appointed for tomorrow; 600003 is in neither list.
std::string SeasonOfThree() {
  nlohmann::json data = nlohmann::json::array();
  for (const char* code : {"600001", "600002", "600003"}) {
    data.push_back({{"code", code}, {"name", std::string("*ST") + code}, {"category", "*ST"},
                    {"first_appointed", "2026-03-28"}, {"appointed", "2026-03-28"}, {"published", ""},
                    {"postponed", false}, {"may_miss", false}, {"verdict", "待定"}, {"reason", "扣除后营收未知"}});
  }
  return nlohmann::json{{"period", "2025-12-31"}, {"data", data}}.dump();
}

struct SeasonWiringHarness : test::AnnounceHarness {
  SeasonWiringHarness() : AnnounceHarness(MakeMarketTime(2026, 3, 27, 18, 30, 0)) {
    server.Answer("GET", "/api/annual_season.php", test::Reply(200, SeasonOfThree()));
    StRow row;
    row.cells[kColCode] = "600001";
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
    program.seasonSchedule.Tick();
    ASSERT_TRUE(workers.WaitIdle(std::chrono::seconds(10)));
  }
};

TEST(AnnualSeasonWiringTest, TheWindowRemindsOfTheStocksItFollowsUnlessAWatcherRunsTheMonitors) {
  SeasonWiringHarness h;
  MonitorLock watcher(h.dir.Path());
  ASSERT_TRUE(watcher.TryAcquire("kestrova-watch"));
  h.program.monitors.Claim();
  h.Look();
  EXPECT_TRUE(h.Posts().empty());
  EXPECT_TRUE(h.platform.Sounds().empty());

  watcher.Release();
  h.program.monitors.Look();
  h.Look();
  EXPECT_EQ(h.Texts(), (std::vector<std::string>{"年报预约披露提醒：600001 *ST600001 明日(2026-03-28)披露年报",
                                                 "年报预约披露提醒：600002 *ST600002 明日(2026-03-28)披露年报"}))
      << "600003 is in neither list";
  h.Look();
  EXPECT_EQ(h.Posts().size(), 2u);
}

}  // namespace
}  // namespace kestrova
