#pragma once
// The 11 columns of the watchlist: index, title, width (0 = hidden) and
// alignment. The titles are also the watch file's first line, so they never
// change. The second and third alert prices live in the columns titled
// "提醒2" and "提醒3"; column 6 is the turnover that polling writes.
#include <array>
#include <string_view>

namespace kestrova::watch {

inline constexpr int kColumnCount = 11;

enum Column : int {
  kColSequence = 0,
  kColCode = 1,
  kColName = 2,
  kColChange = 3,
  kColPrice = 4,
  kColAlert1 = 5,
  kColTurnover = 6,
  kColAlert3 = 7,
  kColMark = 8,
  kColRemark = 9,
  kColAlert2 = 10,
};

enum class Align { Left, Right };

struct ColumnInfo {
  std::string_view title;
  int width;
  Align align;
};

inline constexpr std::array<ColumnInfo, kColumnCount> kColumns{{
    {"序号", 50, Align::Left},
    {"股票代码", 70, Align::Left},
    {"股票名称", 80, Align::Right},
    {"当前涨幅", 70, Align::Right},
    {"最新价", 65, Align::Right},
    {"提醒价", 55, Align::Right},
    {"成交额", 65, Align::Right},
    {"提醒3", 0, Align::Left},
    {"标记", 65, Align::Right},
    {"备注", 300, Align::Left},
    {"提醒2", 65, Align::Right},
}};

// The mark items of the list's menu, in menu order; a mark sorts by its
// leading digit.
inline constexpr std::array<std::string_view, 6> kMarks{"0重点", "1重整", "2事件", "3预摘帽", "4业绩好", "5概念好"};

}  // namespace kestrova::watch
