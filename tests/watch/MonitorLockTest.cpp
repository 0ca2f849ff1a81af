#include <gtest/gtest.h>

#include "shell/MonitorLock.h"
#include "shell/WatchStatusFile.h"
#include "support/TempDir.h"
#include "watch/AlertMarks.h"

namespace kestrova {
namespace {

TEST(MonitorLockTest, OneHolderPerRunDirectoryUntilItLetsGo) {
  test::TempDir dir;
  MonitorLock watcher(dir.Path());
  MonitorLock second(dir.Path());
  ASSERT_TRUE(watcher.TryAcquire("kestrova-watch"));
  EXPECT_FALSE(second.TryAcquire("kestrova")) << "a desktop or a second watcher finds it taken";
  EXPECT_TRUE(second.HolderText().starts_with("kestrova-watch ")) << second.HolderText();
  watcher.Release();
  EXPECT_TRUE(second.TryAcquire("kestrova")) << "taken over once the holder ends";
}

TEST(WatchStatusFileTest, RoundTripsAndSummarises) {
  test::TempDir dir;
  const std::filesystem::path file = WatchStatusPath(dir.Path());
  std::filesystem::create_directories(file.parent_path());
  EXPECT_TRUE(ReadWatchStatus(file).empty());
  std::vector<MonitorRoundStatus> monitors = {{"announcements", "2026-12-14 16:00:00", "ok", "2026-12-14 16:00:30"},
                                              {"court", "", "", ""}};
  ASSERT_TRUE(WriteWatchStatus(file, monitors));
  std::vector<MonitorRoundStatus> read = ReadWatchStatus(file);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].nextRound, "2026-12-14 16:00:30");
  EXPECT_EQ(WatchStatusSummary(read), "后台监控：公告 2026-12-14 16:00:00 正常；重整 尚未运行 ");
}

TEST(AlertMarksTest, TodaysMarksComeBackAndAnEarlierDaysAreDropped) {
  test::TempDir dir;
  const std::filesystem::path file = AlertMarksPath(dir.Path());
  std::filesystem::create_directories(file.parent_path());
  AlertMarks marks{"2026-12-14", {"600001"}, {"甲公司>甲"}};
  ASSERT_TRUE(SaveAlertMarks(file, marks));
  EXPECT_EQ(LoadAlertMarks(file, "2026-12-14"), marks);
  EXPECT_EQ(LoadAlertMarks(file, "2026-12-15"), (AlertMarks{"2026-12-15", {}, {}}));
}

}  // namespace
}  // namespace kestrova
