#include "rules/Boards.h"

#include <array>

namespace kestrova::rules {

namespace {

enum class Floor { Main, Growth, BOnly };

struct BoardRule {
  DelistBoard board;
  std::array<std::string_view, 3> prefixes;
  const char* name;
  Floor valueFloor;
  bool counted;
};

// One line per board. The floors are DelistSettings' defaults: a close below
// the face value (1元) and the board's market value, on 20 consecutive
// trading days, whole-day suspensions not counted.
constexpr std::array<BoardRule, 7> kBoards{{
    // 上交所主板: 连续20个交易日每日股票收盘价均低于1元; 连续20个交易日在本所的
    // 股票收盘总市值均低于5亿元 (raised from 3亿元 in the April 2024 revision).
    {DelistBoard::ShanghaiMain, {"60", "", ""}, "沪市主板", Floor::Main, true},
    // 深交所主板: the same two tests, 1元 and 5亿元.
    {DelistBoard::ShenzhenMain, {"00", "", ""}, "深市主板", Floor::Main, true},
    // 创业板: 连续20个交易日每日股票收盘价均低于1元; 收盘市值均低于3亿元.
    {DelistBoard::ChiNext, {"30", "", ""}, "创业板", Floor::Growth, true},
    // 科创板: 连续20个交易日股票收盘价均低于1元; 收盘市值均低于3亿元.
    {DelistBoard::Star, {"68", "", ""}, "科创板", Floor::Growth, true},
    // 北交所: its own rules (60 trading days below 1元), not counted here.
    {DelistBoard::Beijing, {"4", "8", "92"}, "北交所", Floor::Growth, false},
    // B shares, in USD (900…) and HKD (200…). A company with A shares too is
    // counted under its A code (CompanyDays.cpp); one with B shares only under
    // its B code: 仅发行B股股票的公司, 连续20个交易日每日股票收盘价均低于1元;
    // 连续20个交易日每日股票收盘总市值均低于3亿元, both in 元 at the rate the
    // exchange's composite index uses (BShareRates.cpp).
    {DelistBoard::ShanghaiB, {"900", "", ""}, "沪市B股", Floor::BOnly, true},
    {DelistBoard::ShenzhenB, {"200", "", ""}, "深市B股", Floor::BOnly, true},
}};

const BoardRule* RuleOf(DelistBoard board) {
  for (const BoardRule& rule : kBoards) {
    if (rule.board == board) {
      return &rule;
    }
  }
  return nullptr;
}

}  // namespace

DelistBoard DelistBoardOf(std::string_view code) {
  if (code.size() != 6) {
    return DelistBoard::Other;
  }
  for (const BoardRule& rule : kBoards) {
    for (std::string_view prefix : rule.prefixes) {
      if (!prefix.empty() && code.starts_with(prefix)) {
        return rule.board;
      }
    }
  }
  return DelistBoard::Other;
}

std::string DelistBoardName(DelistBoard board) {
  const BoardRule* rule = RuleOf(board);
  return rule ? rule->name : "";
}

double ValueFloorYuan(DelistBoard board, const DelistSettings& settings) {
  const BoardRule* rule = RuleOf(board);
  if (rule && rule->valueFloor == Floor::BOnly) {
    return settings.bShareValueYuan;
  }
  return rule && rule->valueFloor == Floor::Main ? settings.mainBoardValueYuan : settings.growthBoardValueYuan;
}

bool IsBShare(DelistBoard board) {
  return board == DelistBoard::ShanghaiB || board == DelistBoard::ShenzhenB;
}

bool Counted(DelistBoard board) {
  const BoardRule* rule = RuleOf(board);
  return rule && rule->counted;
}

}  // namespace kestrova::rules
