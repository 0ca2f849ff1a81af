#pragma once
// The floors of the trading-class delisting rules and the counts at which
// the desktop alerts, as endpoints.ini's [delisting] section sets them. The
// defaults are the Shanghai and Shenzhen listing rules: a close below the
// 1 yuan face value, or a total market value below 5亿 (main boards) or 3亿
// (ChiNext, STAR), on 20 consecutive trading days.
#include <vector>

namespace kestrova {

struct DelistSettings {
  double faceValueYuan = 1.0;
  double mainBoardValueYuan = 5e8;    // codes 60…, 00…
  double growthBoardValueYuan = 3e8;  // ChiNext 30…, STAR 68…
  int days = 20;
  // A stock's run alerts once when it reaches each of these counts.
  std::vector<int> alertCounts{10, 15, 19};
};

}  // namespace kestrova
