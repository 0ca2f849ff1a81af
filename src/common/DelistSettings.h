#pragma once
// The floors of the trading-class delisting rules and the counts at which
// the desktop alerts, as endpoints.ini's [delisting] section sets them. The
// defaults are the Shanghai and Shenzhen listing rules: a close below the
// 1 yuan face value, or a total market value below 5亿 (main boards) or 3亿
// (ChiNext, STAR), on 20 consecutive trading days.
#include <map>
#include <string>
#include <vector>

namespace kestrova {

struct DelistSettings {
  double faceValueYuan = 1.0;
  double mainBoardValueYuan = 5e8;    // codes 60…, 00…
  double growthBoardValueYuan = 3e8;  // ChiNext 30…, STAR 68…
  double bShareValueYuan = 3e8;       // companies with B shares only, 900… and 200…
  int days = 20;
  // A stock's run alerts once when it reaches each of these counts.
  std::vector<int> alertCounts{10, 15, 19};
  // Receipts per underlying share of the depositary receipts on STAR
  // (689…): the face-value test reads close × this. 九号公司's prospectus:
  // ten receipts represent one class B share.
  std::map<std::string, double> receiptRatios{{"689009", 10}};
};

}  // namespace kestrova
