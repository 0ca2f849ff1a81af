#pragma once
// A made-up market of 600 stocks over 31 trading days, answered in the live
// services' shapes: the board list from a recorded page of the whole A-share
// market (its first row, under other codes, names and figures), the day
// K-lines from a recorded K-line answer. Some stocks trade near or below the
// floors, some are suspended on some days (absent from their K-lines, "-" on
// the board), a few are new listings, ten are Beijing stocks. The reference
// reading counts each stock's runs straight off the made-up days.
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/MarketTime.h"

namespace kestrova::test {

struct MarketStock {
  std::string code;
  std::string name;
  double shares = 0;
  std::vector<std::optional<double>> closes;  // per trading day; none: suspended or not listed yet
  int listedFrom = 0;                         // the first trading day it trades
};

struct MarketFixture {
  std::vector<std::string> days;  // trading days, oldest first, "yyyy-MM-dd"
  std::vector<MarketStock> stocks;

  static constexpr double kFace = 1.0;
  static double ValueFloor(const std::string& code) {
    return code.starts_with("60") || code.starts_with("00") ? 5e8 : 3e8;
  }
  static bool Beijing(const std::string& code) { return code.starts_with("8") || code.starts_with("92"); }

  // 31 weekdays ending on `lastDay`.
  explicit MarketFixture(MarketTime lastDay) {
    MarketTime day = lastDay;
    while (days.size() < 31) {
      if (int w = Split(day).weekday; w >= 1 && w <= 5) {
        DateTimeParts p = Split(day);
        char text[16];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", p.year, p.month, p.day);
        days.insert(days.begin(), text);
      }
      day -= std::chrono::days(1);
    }
    unsigned state = 12345;
    auto next = [&state] {
      state = state * 1103515245u + 12345u;
      return static_cast<double>((state >> 8) % 10000) / 10000.0;  // [0, 1)
    };
    const char* prefixes[] = {"600", "000", "300", "688"};
    for (int i = 0; i < 600; ++i) {
      MarketStock s;
      char code[8];
      if (i >= 590) {
        std::snprintf(code, sizeof code, i % 2 == 0 ? "83%04d" : "92%04d", i);
      } else {
        std::snprintf(code, sizeof code, "%s%03d", prefixes[i % 4], i);
      }
      s.code = code;
      s.name = "样本" + std::to_string(i);
      const int kind = i % 10;
      // 0-1: around the face value; 2: a small company around its value
      // floor; the rest far above both floors.
      double base = kind <= 1 ? 0.75 + 0.6 * next() : kind == 2 ? 2 + 2 * next() : 4 + 30 * next();
      double valueAim = kind == 0 || kind == 2 ? (0.6 + 0.8 * next()) * ValueFloor(s.code) : 2e9 + 2e10 * next();
      s.shares = std::round(valueAim / base);
      s.listedFrom = i % 53 == 7 ? 26 : 0;  // a few new listings: five days only
      for (std::size_t d = 0; d < days.size(); ++d) {
        double wave = 1 + 0.25 * std::sin(0.35 * static_cast<double>(d) + i) + 0.06 * (next() - 0.5);
        double close = std::round(std::max(0.3, base * wave) * 100) / 100;
        bool suspended = (kind <= 2 && i % 7 == 3 && (d + static_cast<std::size_t>(i)) % 6 == 0) ||
                         static_cast<int>(d) < s.listedFrom;
        s.closes.push_back(suspended ? std::nullopt : std::optional<double>(close));
      }
      stocks.push_back(std::move(s));
    }
  }

  struct Runs {
    int face = 0;
    int value = 0;
  };
  // Walks back from day `d` over the days the stock traded.
  Runs ReferenceRuns(const MarketStock& s, std::size_t d) const {
    Runs runs;
    bool faceOpen = true;
    bool valueOpen = true;
    for (std::size_t k = d + 1; k-- > 0;) {
      if (!s.closes[k]) {
        continue;
      }
      double close = *s.closes[k];
      faceOpen = faceOpen && close < kFace;
      valueOpen = valueOpen && close * s.shares < ValueFloor(s.code);
      runs.face += faceOpen ? 1 : 0;
      runs.value += valueOpen ? 1 : 0;
    }
    return runs;
  }

  // The last close up to day `d`.
  static std::optional<double> LastClose(const MarketStock& s, std::size_t d) {
    for (std::size_t k = d + 1; k-- > 0;) {
      if (s.closes[k]) {
        return s.closes[k];
      }
    }
    return std::nullopt;
  }

  // Near a floor by day `d`'s figures (the last close for a suspended stock).
  bool NearAFloor(const MarketStock& s, std::size_t d) const {
    std::optional<double> close = LastClose(s, d);
    return close && (*close < 1.5 * kFace || *close * s.shares < 1.5 * ValueFloor(s.code));
  }

  static long long QuoteTime(const std::string& day, int hour) {
    std::optional<MarketTime> t = ParseDateTime(day);
    return std::chrono::duration_cast<std::chrono::seconds>(
               UtcFromMarketTime(*t + std::chrono::hours(hour)).time_since_epoch())
        .count();
  }

  // The whole board after day `d`'s close, in code order, from the
  // recorded page's first row.
  nlohmann::json Board(const nlohmann::json& recordedPage, std::size_t d) const {
    nlohmann::json board = recordedPage;
    const nlohmann::json sample = recordedPage["data"]["diff"][0];
    nlohmann::json rows = nlohmann::json::array();
    for (const MarketStock& s : stocks) {
      if (static_cast<int>(d) < s.listedFrom) {
        continue;
      }
      nlohmann::json row = sample;
      row["f12"] = s.code;
      row["f14"] = s.name;
      std::optional<double> last = LastClose(s, d);
      std::optional<double> before = d > 0 ? LastClose(s, d - 1) : std::nullopt;
      if (s.closes[d]) {
        row["f2"] = *s.closes[d];
        row["f124"] = QuoteTime(days[d], 15);
      } else {
        row["f2"] = "-";  // suspended: the last quote is an older one
        row["f124"] = QuoteTime(days[d], 0) - 86400;
      }
      row["f18"] = s.closes[d] ? (before ? nlohmann::json(*before) : nlohmann::json("-")) : nlohmann::json(*last);
      row["f20"] = last ? nlohmann::json(std::round(*last * s.shares)) : nlohmann::json("-");
      rows.push_back(std::move(row));
    }
    std::sort(rows.begin(), rows.end(),
              [](const nlohmann::json& a, const nlohmann::json& b) { return a["f12"] < b["f12"]; });
    board["data"]["total"] = rows.size();
    board["data"]["diff"] = std::move(rows);
    return board;
  }

  // The last `limit` K-lines of a stock up to day `d` (the days it traded).
  nlohmann::json Klines(const nlohmann::json& recorded, const std::string& code, std::size_t d, int limit) const {
    nlohmann::json answer = recorded;
    answer["data"]["code"] = code;
    nlohmann::json lines = nlohmann::json::array();
    for (const MarketStock& s : stocks) {
      if (s.code != code) {
        continue;
      }
      for (std::size_t k = 0; k <= d; ++k) {
        if (s.closes[k]) {
          char text[160];
          double c = *s.closes[k];
          std::snprintf(text, sizeof text, "%s,%.2f,%.2f,%.2f,%.2f,842743,542829495.00,2.96,1.64,0.10,1.03",
                        days[k].c_str(), c, c, c + 0.01, c - 0.01);
          lines.push_back(text);
        }
      }
    }
    while (static_cast<int>(lines.size()) > limit) {
      lines.erase(lines.begin());
    }
    answer["data"]["klines"] = std::move(lines);
    return answer;
  }
};

}  // namespace kestrova::test
