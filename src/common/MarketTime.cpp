#include "common/MarketTime.h"

#include <array>
#include <cstdio>

namespace kestrova {

using namespace std::chrono;

MarketTime MarketTimeFromUtc(sys_time<milliseconds> utc) {
  return MarketTime{utc.time_since_epoch() + duration_cast<milliseconds>(kMarketUtcOffset)};
}

sys_time<milliseconds> UtcFromMarketTime(MarketTime t) {
  return sys_time<milliseconds>{t.time_since_epoch() - duration_cast<milliseconds>(kMarketUtcOffset)};
}

DateTimeParts Split(MarketTime t) {
  auto dayPoint = floor<days>(t);
  year_month_day ymd{dayPoint};
  hh_mm_ss<milliseconds> hms{t - dayPoint};
  DateTimeParts p;
  p.year = static_cast<int>(ymd.year());
  p.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  p.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  p.hour = static_cast<int>(hms.hours().count());
  p.minute = static_cast<int>(hms.minutes().count());
  p.second = static_cast<int>(hms.seconds().count());
  p.millisecond = static_cast<int>(hms.subseconds().count());
  p.weekday = static_cast<int>(weekday{dayPoint}.c_encoding());
  return p;
}

MarketTime MakeMarketTime(int y, int m, int d, int hh, int mm, int ss) {
  local_days day{year{y} / month{static_cast<unsigned>(m)} / std::chrono::day{static_cast<unsigned>(d)}};
  return MarketTime{day.time_since_epoch() + hours{hh} + minutes{mm} + seconds{ss}};
}

std::optional<MarketTime> ParseDateTime(std::string_view text) {
  auto digitsAt = [&](std::size_t pos, std::size_t count, int& out) {
    if (pos + count > text.size()) {
      return false;
    }
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      char c = text[pos + i];
      if (c < '0' || c > '9') {
        return false;
      }
      value = value * 10 + (c - '0');
    }
    out = value;
    return true;
  };
  int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
  std::size_t timeStart = 0;
  if (digitsAt(0, 4, y) && text.size() >= 10 && (text[4] == '-' || text[4] == '/') && text[7] == text[4] &&
      digitsAt(5, 2, m) && digitsAt(8, 2, d)) {
    timeStart = 10;
  } else if (digitsAt(0, 4, y) && digitsAt(4, 2, m) && digitsAt(6, 2, d)) {
    timeStart = 8;
  } else {
    return std::nullopt;
  }
  if (timeStart < text.size() && (text[timeStart] == ' ' || text[timeStart] == 'T')) {
    std::size_t t = timeStart + 1;
    if (digitsAt(t, 2, hh) && t + 2 < text.size() && text[t + 2] == ':' && digitsAt(t + 3, 2, mm)) {
      if (t + 5 < text.size() && text[t + 5] == ':') {
        digitsAt(t + 6, 2, ss);
      }
    }
  }
  year_month_day ymd{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
  if (!ymd.ok() || hh > 23 || mm > 59 || ss > 59) {
    return std::nullopt;
  }
  return MakeMarketTime(y, m, d, hh, mm, ss);
}

namespace {

struct StylePictures {
  const char* date;
  const char* time;
  const char* monthDay;
  const char* hourMinute;
  const char* minuteSecond;
};

// The Windows version formats these pictures with the system's 12/24-hour
// setting unless the caller forces a mode; this desktop follows 24 hours.
constexpr std::array<StylePictures, 4> kStyles{{
    {"yyyy年MM月dd日 ", "hh时mm分ss秒", "MM月dd日", "hh时mm分", "mm分ss秒"},
    {"yyyy-MM-dd ", "hh:mm:ss", "MM-dd", "hh:mm", "mm:ss"},
    {"yyyy/MM/dd ", "hh/mm/ss", "MM/dd", "hh/mm", "mm/ss"},
    {"yyyyMMdd", "hhmmss", "MMdd", "hhmm", "mmss"},
}};

std::string TwoDigits(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

std::string ApplyPicture(std::string_view picture, const DateTimeParts& p, bool twelveHour) {
  std::string out;
  for (std::size_t i = 0; i < picture.size();) {
    std::string_view rest = picture.substr(i);
    if (rest.starts_with("yyyy")) {
      char b[8];
      std::snprintf(b, sizeof b, "%04d", p.year);
      out += b;
      i += 4;
    } else if (rest.starts_with("MM")) {
      out += TwoDigits(p.month);
      i += 2;
    } else if (rest.starts_with("dd")) {
      out += TwoDigits(p.day);
      i += 2;
    } else if (rest.starts_with("hh")) {
      int h = p.hour;
      if (twelveHour) {
        h = h % 12;
        if (h == 0) {
          h = 12;
        }
      }
      out += TwoDigits(h);
      i += 2;
    } else if (rest.starts_with("mm")) {
      out += TwoDigits(p.minute);
      i += 2;
    } else if (rest.starts_with("ss")) {
      out += TwoDigits(p.second);
      i += 2;
    } else {
      out += picture[i];
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string FormatDateTime(MarketTime t, int style, int part, HourMode hourMode) {
  if (style < 0 || style > 3) {
    style = 0;
  }
  const StylePictures& s = kStyles[static_cast<std::size_t>(style)];
  bool twelveHour = hourMode == HourMode::TwelveHour;
  DateTimeParts p = Split(t);
  switch (part) {
    case 1: {
      std::string date = ApplyPicture(s.date, p, twelveHour);
      while (!date.empty() && date.back() == ' ') {
        date.pop_back();
      }
      return date;
    }
    case 2:
      return ApplyPicture(s.monthDay, p, twelveHour);
    case 3:
      return ApplyPicture(s.time, p, twelveHour);
    case 4:
      return ApplyPicture(s.hourMinute, p, twelveHour);
    case 5:
      return ApplyPicture(s.minuteSecond, p, twelveHour);
    default:
      return ApplyPicture(s.date, p, twelveHour) + ApplyPicture(s.time, p, twelveHour);
  }
}

std::string UnixTimeText(MarketTime t, bool tenDigits, bool timeGiven) {
  auto ms = UtcFromMarketTime(t).time_since_epoch().count();
  long long secondsSinceEpoch = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  std::string text = std::to_string(secondsSinceEpoch);
  if (tenDigits) {
    return text;
  }
  if (timeGiven) {
    return text + "000";
  }
  char b[8];
  std::snprintf(b, sizeof b, "%03d", static_cast<int>(((ms % 1000) + 1000) % 1000));
  return text + b;
}

bool InTimeWindow(MarketTime now, std::string_view from, std::string_view to) {
  DateTimeParts p = Split(now);
  if (p.weekday == 6) {
    return false;
  }
  std::string hhmm = TwoDigits(p.hour) + ":" + TwoDigits(p.minute);
  return hhmm >= from && hhmm < to;
}

std::string WeekdayName(MarketTime t) {
  static constexpr std::array<const char*, 7> kNames{"星期日", "星期一", "星期二", "星期三",
                                                     "星期四", "星期五", "星期六"};
  return kNames[static_cast<std::size_t>(Split(t).weekday)];
}

std::string MonthName(MarketTime t, bool english) {
  static constexpr std::array<const char*, 12> kChinese{"一月", "二月", "三月", "四月",   "五月",   "六月",
                                                        "七月", "八月", "九月", "十月", "十一月", "十二月"};
  static constexpr std::array<const char*, 12> kEnglish{"January", "February", "March",     "April",
                                                        "May",     "June",     "July",      "August",
                                                        "September", "October", "November", "December"};
  auto index = static_cast<std::size_t>(Split(t).month - 1);
  return english ? kEnglish[index] : kChinese[index];
}

}  // namespace kestrova
