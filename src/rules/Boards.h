#pragma once
// Which board of the exchanges a code is listed on, and the market-value
// floor of that board's trading-class delisting test. The floors themselves
// are settings (endpoints.ini's [delisting]) whose defaults are the current
// listing rules; the table in Boards.cpp says which rule each board follows.
#include <string>
#include <string_view>

#include "common/DelistSettings.h"

namespace kestrova::rules {

enum class DelistBoard {
  ShanghaiMain,  // 60…
  ShenzhenMain,  // 00…
  ChiNext,       // 30…
  Star,          // 68…
  Beijing,       // 4…, 8…, 92…: other rules, listed without a count
  ShanghaiB,     // 900…
  ShenzhenB,     // 200…
  Other,         // anything else: not listed
};

DelistBoard DelistBoardOf(std::string_view code);
// "沪市主板", "深市主板", "创业板", "科创板", "北交所", "沪市B股", "深市B股";
// "" for Other.
std::string DelistBoardName(DelistBoard board);
// The board's market-value floor in yuan; for Beijing the growth boards'
// (the page lists Beijing stocks below it, without a count).
double ValueFloorYuan(DelistBoard board, const DelistSettings& settings);
bool Counted(DelistBoard board);
bool IsBShare(DelistBoard board);

}  // namespace kestrova::rules
