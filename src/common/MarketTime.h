#pragma once
// Wall-clock time in the market's zone (Asia/Shanghai, UTC+8 all year since
// 1991, no daylight saving), whatever zone the machine is set to.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// A point on the market's wall clock, millisecond resolution.
using MarketTime = std::chrono::local_time<std::chrono::milliseconds>;

inline constexpr std::chrono::hours kMarketUtcOffset{8};

MarketTime MarketTimeFromUtc(std::chrono::sys_time<std::chrono::milliseconds> utc);
std::chrono::sys_time<std::chrono::milliseconds> UtcFromMarketTime(MarketTime t);

// Broken-down parts of a market time.
struct DateTimeParts {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int weekday = 4;  // 0 Sunday .. 6 Saturday
};

DateTimeParts Split(MarketTime t);
MarketTime MakeMarketTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// Parses "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm", "yyyy-MM-dd", the same with
// "/" and "yyyyMMdd". Trailing text after the seconds (such as ":000") is
// ignored. Empty when the text holds no valid date.
std::optional<MarketTime> ParseDateTime(std::string_view text);

enum class HourMode { System = 0, TwelveHour = 1, TwentyFourHour = 2 };

// The date/time pictures of the four styles; see the .cpp for the table.
// style 0..3 (out of range means 0); part 0 date and time, 1 date, 2 month-day,
// 3 time, 4 hour-minute, 5 minute-second.
std::string FormatDateTime(MarketTime t, int style = 0, int part = 0, HourMode hourMode = HourMode::System);

// Seconds since 1970-01-01 08:00:00 market time. Ten-digit form is the seconds;
// otherwise three more digits: `millisecondsNow` when `timeGiven` is false,
// "000" when a time was given.
std::string UnixTimeText(MarketTime t, bool tenDigits, bool timeGiven);

// True when "hh:mm" of `now` is at or after `from` and before `to`, compared as
// text, and `now` is not a Saturday (Sunday is not excluded).
bool InTimeWindow(MarketTime now, std::string_view from, std::string_view to);

std::string WeekdayName(MarketTime t);
std::string MonthName(MarketTime t, bool english = false);

}  // namespace kestrova
