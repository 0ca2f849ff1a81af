#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "common/Clock.h"
#include "common/MarketTime.h"

namespace kestrova {
namespace {

using namespace std::chrono;

TEST(TimeHelpersTest, FormatDateTimeForEveryStyleAndPart) {
  const MarketTime t = MakeMarketTime(2026, 12, 14, 9, 5, 7);
  struct Case {
    int style;
    int part;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, "2026年12月14日 09时05分07秒"},
      {0, 1, "2026年12月14日"},
      {0, 2, "12月14日"},
      {0, 3, "09时05分07秒"},
      {0, 4, "09时05分"},
      {0, 5, "05分07秒"},
      {1, 0, "2026-12-14 09:05:07"},
      {1, 1, "2026-12-14"},
      {1, 2, "12-14"},
      {1, 3, "09:05:07"},
      {1, 4, "09:05"},
      {1, 5, "05:07"},
      {2, 0, "2026/12/14 09/05/07"},
      {2, 1, "2026/12/14"},
      {2, 2, "12/14"},
      {2, 3, "09/05/07"},
      {2, 4, "09/05"},
      {2, 5, "05/07"},
      {3, 0, "20261214090507"},
      {3, 1, "20261214"},
      {3, 2, "1214"},
      {3, 3, "090507"},
      {3, 4, "0905"},
      {3, 5, "0507"},
      // Out-of-range styles fall back to style 0, unknown parts to the full text.
      {4, 1, "2026年12月14日"},
      {-1, 4, "09时05分"},
      {1, 6, "2026-12-14 09:05:07"},
      {1, -1, "2026-12-14 09:05:07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style) + " part " + std::to_string(c.part));
    EXPECT_EQ(FormatDateTime(t, c.style, c.part), c.text);
  }
}

TEST(TimeHelpersTest, FormatDateTimeHourModes) {
  struct Case {
    int hour;
    HourMode mode;
    const char* text;
  };
  const Case cases[] = {
      {13, HourMode::TwelveHour, "01:05"},      {13, HourMode::TwentyFourHour, "13:05"},
      {13, HourMode::System, "13:05"},          {0, HourMode::TwelveHour, "12:05"},
      {0, HourMode::TwentyFourHour, "00:05"},   {12, HourMode::TwelveHour, "12:05"},
      {23, HourMode::TwelveHour, "11:05"},      {9, HourMode::TwelveHour, "09:05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hour) + " mode " + std::to_string(static_cast<int>(c.mode)));
    EXPECT_EQ(FormatDateTime(MakeMarketTime(2026, 12, 14, c.hour, 5, 0), 1, 4, c.mode), c.text);
  }
  EXPECT_EQ(FormatDateTime(MakeMarketTime(2026, 12, 14, 13, 5, 9), 0, 0, HourMode::TwelveHour),
            "2026年12月14日 01时05分09秒");
}

TEST(TimeHelpersTest, ParseDateTimeForms) {
  struct Case {
    const char* text;
    std::optional<MarketTime> time;
  };
  const Case cases[] = {
      {"2021-11-15 18:55:28:000", MakeMarketTime(2021, 11, 15, 18, 55, 28)},
      {"2021-11-15 18:55:28", MakeMarketTime(2021, 11, 15, 18, 55, 28)},
      {"2021-11-15 18:55", MakeMarketTime(2021, 11, 15, 18, 55, 0)},
      {"2021-11-15T18:55:28", MakeMarketTime(2021, 11, 15, 18, 55, 28)},
      {"2021-11-15", MakeMarketTime(2021, 11, 15)},
      {"2021/11/15", MakeMarketTime(2021, 11, 15)},
      {"2021/11/15 09:30:00", MakeMarketTime(2021, 11, 15, 9, 30, 0)},
      {"20211115", MakeMarketTime(2021, 11, 15)},
      {"2024-02-29", MakeMarketTime(2024, 2, 29)},
      {"2021-02-30", std::nullopt},
      {"2023-02-29", std::nullopt},
      {"2021-13-01", std::nullopt},
      {"2021-00-10", std::nullopt},
      {"2021-11-15 24:00", std::nullopt},
      {"2021-11-15 23:60", std::nullopt},
      {"2021-11/15", std::nullopt},
      {"2021-1-5", std::nullopt},
      {"21-11-15", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = ParseDateTime(c.text);
    ASSERT_EQ(parsed.has_value(), c.time.has_value());
    if (parsed) {
      EXPECT_EQ(FormatDateTime(*parsed, 1, 0), FormatDateTime(*c.time, 1, 0));
      EXPECT_EQ(*parsed, *c.time);
    }
  }
}

TEST(TimeHelpersTest, UnixTimeTextCountsFromEightOClockMarketTime) {
  EXPECT_EQ(UnixTimeText(MakeMarketTime(1970, 1, 1, 8, 0, 0), true, false), "0");
  EXPECT_EQ(UnixTimeText(MakeMarketTime(1970, 1, 1, 8, 0, 0), false, true), "0000");

  // 2021-11-15 18:55:28 in Shanghai is 10:55:28 UTC.
  const MarketTime t = MakeMarketTime(2021, 11, 15, 18, 55, 28) + milliseconds{123};
  EXPECT_EQ(UnixTimeText(t, true, false), "1636973728");
  EXPECT_EQ(UnixTimeText(t, true, true), "1636973728");
  EXPECT_EQ(UnixTimeText(t, false, true), "1636973728000");
  EXPECT_EQ(UnixTimeText(t, false, false), "1636973728123");
}

TEST(TimeHelpersTest, InTimeWindowSkipsSaturdayOnly) {
  struct Case {
    const char* name;
    MarketTime now;
    const char* from;
    const char* to;
    bool inside;
  };
  const Case cases[] = {
      {"Monday inside", MakeMarketTime(2026, 12, 14, 10, 0, 0), "09:15", "15:01", true},
      {"from is inclusive", MakeMarketTime(2026, 12, 14, 9, 15, 0), "09:15", "15:01", true},
      {"just before from", MakeMarketTime(2026, 12, 14, 9, 14, 59), "09:15", "15:01", false},
      {"last minute", MakeMarketTime(2026, 12, 14, 15, 0, 59), "09:15", "15:01", true},
      {"to is exclusive", MakeMarketTime(2026, 12, 14, 15, 1, 0), "09:15", "15:01", false},
      {"Friday", MakeMarketTime(2026, 12, 18, 15, 0, 0), "09:15", "15:01", true},
      {"Saturday never", MakeMarketTime(2026, 12, 12, 10, 0, 0), "09:15", "15:01", false},
      {"Sunday counts", MakeMarketTime(2026, 12, 13, 10, 0, 0), "09:15", "15:01", true},
      {"empty window", MakeMarketTime(2026, 12, 14, 10, 0, 0), "10:00", "10:00", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InTimeWindow(c.now, c.from, c.to), c.inside);
  }
}

TEST(TimeHelpersTest, WeekdayAndMonthNames) {
  struct Case {
    MarketTime t;
    const char* weekday;
    const char* chineseMonth;
    const char* englishMonth;
  };
  const Case cases[] = {
      {MakeMarketTime(2026, 12, 13), "星期日", "十二月", "December"},
      {MakeMarketTime(2026, 12, 14, 23, 59, 59), "星期一", "十二月", "December"},
      {MakeMarketTime(2026, 12, 12), "星期六", "十二月", "December"},
      {MakeMarketTime(2026, 1, 1), "星期四", "一月", "January"},
      {MakeMarketTime(2026, 11, 6), "星期五", "十一月", "November"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatDateTime(c.t, 1, 1));
    EXPECT_EQ(WeekdayName(c.t), c.weekday);
    EXPECT_EQ(MonthName(c.t), c.chineseMonth);
    EXPECT_EQ(MonthName(c.t, true), c.englishMonth);
  }
}

TEST(TimeHelpersTest, MarketTimeIsUtcPlusEightHours) {
  const sys_time<milliseconds> utc = sys_days{2026y / 12 / 13} + 20h + 30min + 1500ms;
  const MarketTime market = MarketTimeFromUtc(utc);
  EXPECT_EQ(FormatDateTime(market, 1, 0), "2026-12-14 04:30:01");
  EXPECT_EQ(Split(market).millisecond, 500);
  EXPECT_EQ(Split(market).weekday, 1);
  EXPECT_EQ(UtcFromMarketTime(market), utc);
}

TEST(TimeHelpersTest, FakeClockStandsStillUntilMoved) {
  FakeClock clock;
  EXPECT_EQ(clock.Now(), MakeMarketTime(2026, 12, 14, 9, 30, 0));
  EXPECT_EQ(clock.Now(), clock.Now());

  clock.Set(MakeMarketTime(2026, 12, 18, 15, 0, 20));
  EXPECT_EQ(clock.Now(), MakeMarketTime(2026, 12, 18, 15, 0, 20));
  clock.Advance(milliseconds{1500});
  EXPECT_EQ(clock.Now(), MakeMarketTime(2026, 12, 18, 15, 0, 21) + milliseconds{500});
  clock.Advance(hours{-24});
  EXPECT_EQ(clock.Now(), MakeMarketTime(2026, 12, 17, 15, 0, 21) + milliseconds{500});

  FakeClock other(MakeMarketTime(2020, 1, 2));
  EXPECT_EQ(other.Now(), MakeMarketTime(2020, 1, 2));
}

TEST(TimeHelpersTest, SystemClockFollowsTheMachineOrTheShift) {
  const auto tolerance = seconds{5};
  auto within = [&](MarketTime a, MarketTime b) { return a - b < tolerance && b - a < tolerance; };

  SystemClock clock;
  EXPECT_FALSE(clock.IsShifted());
  EXPECT_TRUE(within(clock.Now(), MarketTimeFromUtc(time_point_cast<milliseconds>(system_clock::now()))));

  const MarketTime target = MakeMarketTime(2026, 12, 18, 15, 0, 20);
  clock.ShiftTo(target);
  EXPECT_TRUE(clock.IsShifted());
  EXPECT_TRUE(within(clock.Now(), target));
  EXPECT_GE(clock.Now(), target);
}

}  // namespace
}  // namespace kestrova
