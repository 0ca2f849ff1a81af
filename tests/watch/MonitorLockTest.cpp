#include <gtest/gtest.h>
#include <unistd.h>

#include "common/AtomicFile.h"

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

TEST(MonitorLockTest, ALockFileThatCannotBeOpenedIsNoOtherHolder) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.Path() / kMonitorLockFileName);
  MonitorLock lock(dir.Path());
  EXPECT_FALSE(lock.TryAcquire("kestrova-watch"));
  EXPECT_FALSE(lock.TakenByAnother());
  EXPECT_NE(lock.Problem().find("monitors.lock"), std::string::npos) << lock.Problem();
}

TEST(AtomicFileTest, TemporaryFilesOfEndedWritersAreRemoved) {
  test::TempDir dir;
  // No process has this number: above any pid_max Linux allows.
  const std::string ended = "999999999";
  const std::string own = std::to_string(::getpid());
  const std::vector<std::pair<std::string, bool>> files = {
      {"config.ini.tmp." + ended + ".7", true},
      {"watch-marks.json.tmp." + own + ".1", false},  // a live writer's
      {"config.ini", false},
      {"notes.tmp.txt", false},
      {"a.tmp." + ended, false},
      {"a.tmp." + ended + ".x", false},
  };
  for (const auto& [name, _] : files) {
    ASSERT_TRUE(WriteFileAtomically(dir.Path() / name, "x"));
  }
  std::filesystem::create_directories(dir.Path() / "data");
  ASSERT_TRUE(WriteFileAtomically(dir.Path() / "data" / ("stann.tmp." + ended + ".1"), "x"));

  EXPECT_EQ(RemoveStaleTempFiles(dir.Path()), 1);
  for (const auto& [name, removed] : files) {
    EXPECT_EQ(std::filesystem::exists(dir.Path() / name), !removed) << name;
  }
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "data" / ("stann.tmp." + ended + ".1"))) << "its folder only";
}

}  // namespace
}  // namespace kestrova
