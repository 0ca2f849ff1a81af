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
  EXPECT_TRUE(ParseCommandLine({"--no-data-service"}).noDataService);
  EXPECT_FALSE(line.noDataService);
  EXPECT_FALSE(ParseCommandLine({"--clock", "tomorrow"}).error.empty());
  EXPECT_FALSE(ParseCommandLine({"--run-dir"}).error.empty());
  EXPECT_FALSE(ParseCommandLine({"--frobnicate"}).error.empty());
}

// Anything but the exact form, or a moment that does not exist, is refused
// rather than read as some other time.
TEST(CommandLineTest, ClockTakesOnlyTheExactForm) {
  struct Case {
    const char* text;
    bool accepted;
  };
  const Case cases[] = {
      {"2026-12-11 09:30:00", true},
      {"2026-02-28 23:59:59", true},
      {"2026-12-11 9:30:00", false},
      {"2026-12-11 10:5:00", false},
      {"2026-12-11 10:05", false},
      {"2026-12-11", false},
      {"2026/12/11 10:05:00", false},
      {"2026-12-11T10:05:00", false},
      {"20261211 100500", false},
      {"2026-12-11 10:05:00 ", false},
      {"2026-02-30 10:00:00", false},
      {"2026-13-01 10:00:00", false},
      {"2026-12-11 24:00:00", false},
      {"2026-12-11 10:60:00", false},
  };
  for (const Case& c : cases) {
    CommandLine line = ParseCommandLine({"--clock", c.text});
    EXPECT_EQ(line.error.empty(), c.accepted) << c.text;
    EXPECT_EQ(line.clockStart.has_value(), c.accepted) << c.text;
    if (c.accepted) {
      EXPECT_EQ(FormatDateTime(*line.clockStart, 1, 0, HourMode::TwentyFourHour), c.text);
    }
  }
}

TEST(CommandLineTest, RiskBoardOption) {
  EXPECT_TRUE(ParseCommandLine({"--risk-board"}).openRiskBoard);
  EXPECT_TRUE(ParseCommandLine({"--news-window"}).openNewsWindow);
  EXPECT_TRUE(ParseCommandLine({"--risk-board"}).error.empty());
  EXPECT_FALSE(ParseCommandLine({}).openRiskBoard);
  EXPECT_TRUE(ParseCommandLine({"--annual-season"}).openAnnualSeason);
  EXPECT_FALSE(ParseCommandLine({"--risk-boards"}).error.empty());
  EXPECT_TRUE(ParseCommandLine({"--watchlist", "--risk-board"}).openWatchlist);
  EXPECT_FALSE(ParseCommandLine({}).openWatchlist);
}

}  // namespace
}  // namespace kestrova
