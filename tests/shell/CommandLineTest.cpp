#include "shell/CommandLine.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

TEST(CommandLineTest, OptionsAndErrors) {
  CommandLine line = ParseCommandLine({"--run-dir", "/tmp/k", "--clock=2026-12-11 15:00:20"});
  EXPECT_TRUE(line.error.empty());
  EXPECT_EQ(line.runDirectory, std::filesystem::path("/tmp/k"));
  ASSERT_TRUE(line.clockStart);
  EXPECT_EQ(FormatDateTime(*line.clockStart, 1, 0, HourMode::TwentyFourHour), "2026-12-11 15:00:20");

  EXPECT_TRUE(ParseCommandLine({"--help"}).help);
  EXPECT_FALSE(ParseCommandLine({"--clock", "tomorrow"}).error.empty());
  EXPECT_FALSE(ParseCommandLine({"--run-dir"}).error.empty());
  EXPECT_FALSE(ParseCommandLine({"--frobnicate"}).error.empty());
}

}  // namespace
}  // namespace kestrova
