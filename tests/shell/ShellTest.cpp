#include "shell/Shell.h"

#include <gtest/gtest.h>

#include "common/AtomicFile.h"
#include "support/TempDir.h"

namespace kestrova {
namespace {

TEST(ShellTest, LogEntriesCarryTimeAndReachTheDailyFile) {
  test::TempDir dir;
  FakeClock clock(MakeMarketTime(2026, 12, 14, 15, 0, 20));
  Shell shell(clock, dir.Path() / "log");
  shell.AppendLog("第一条");
  clock.Advance(std::chrono::seconds(5));
  shell.AppendLog("第二条\r\n第二行");

  EXPECT_EQ(shell.LogText(), "15:00:20 第一条\r\n\r\n15:00:25 第二条\r\n第二行\r\n\r\n");
  auto file = ReadWholeFile(dir.Path() / "log" / "2026-12-14.log");
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(*file, "15:00:20 第一条\n\n15:00:25 第二条\n第二行\n\n");

  shell.ClearLog();
  EXPECT_EQ(shell.LogText(), "");
  EXPECT_EQ(*ReadWholeFile(dir.Path() / "log" / "2026-12-14.log"), *file) << "clearing the box keeps the file";
}

TEST(ShellTest, WorkStatusAndStatusBarParts) {
  FakeClock clock(MakeMarketTime(2026, 12, 14, 9, 5, 0));
  Shell shell(clock, {});
  EXPECT_EQ(shell.WorkStatus(), "欢迎使用！");
  std::vector<Shell::Event> events;
  shell.Subscribe([&](const Shell::Event& e) { events.push_back(e); });
  shell.SetWorkStatus("测试开始");
  shell.SetStatusBarPart(4, "今日涨跌家数:1:0:2 比值：0.5");
  shell.SetStatusBarPart(9, "ignored");
  EXPECT_EQ(shell.WorkStatus(), "工作状态:测试开始（09:05:00）");
  EXPECT_EQ(shell.StatusBarPart(4), "今日涨跌家数:1:0:2 比值：0.5");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].part, 4);
}

}  // namespace
}  // namespace kestrova
