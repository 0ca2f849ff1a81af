#include "common/ListSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kestrova {
namespace {

using Order = std::vector<std::size_t>;

struct SortCase {
  const char* name;
  std::vector<std::string> keys;
  SortKind kind;
  bool ignoreCase;
  Order ascending;
};

TEST(ListSortTest, OrderForEachKind) {
  const SortCase cases[] = {
      // Equal values keep their current order; 2 and 2.00000001 are within
      // the tolerance, so they count as equal too.
      {"numbers with ties", {"3", "1", "2.00000001", "2", "1"}, SortKind::Number, false, {1, 4, 2, 3, 0}},
      {"numbers just beyond the tolerance", {"2.000001", "2"}, SortKind::Number, false, {1, 0}},
      {"cells read by their leading number", {"2万", "-1.23%", "abc", "0.5", "1e3x"}, SortKind::Number, false,
       {1, 2, 3, 0, 4}},
      {"empty cells read as zero", {"1", "", "-1", ""}, SortKind::Number, false, {2, 1, 3, 0}},
      // GBK order puts these in pinyin order (UTF-8 byte order would not),
      // with ASCII before Chinese.
      {"Chinese in pinyin order", {"中", "白", "阿", "Z"}, SortKind::Text, false, {3, 2, 1, 0}},
      {"equal text keeps order", {"ST", "*ST", "ST", "*ST"}, SortKind::Text, false, {1, 3, 0, 2}},
      {"case counts by default", {"b", "A", "a", "B"}, SortKind::Text, false, {1, 3, 2, 0}},
      {"case ignored on request", {"b", "A", "a", "B"}, SortKind::Text, true, {1, 2, 0, 3}},
      {"dates and times", {"2024-01-02 10:00:00", "2023-12-31", "2024-01-02 09:59:59", "2024/01/01"},
       SortKind::DateTime, false, {1, 3, 2, 0}},
      {"unparsable dates sort first", {"2024-01-02", "garbage", " 2023-05-06 ", "", "2021-02-30"},
       SortKind::DateTime, false, {1, 3, 4, 2, 0}},
      {"false last, everything else equal", {"假", "真", "假", "", "真"}, SortKind::Logical, false, {1, 3, 4, 0, 2}},
  };
  for (const SortCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SortOrder(c.keys, c.kind, true, c.ignoreCase), c.ascending);
    Order descending(c.ascending.rbegin(), c.ascending.rend());
    EXPECT_EQ(SortOrder(c.keys, c.kind, false, c.ignoreCase), descending);
  }
}

TEST(ListSortTest, EmptyAndSingleKeyLists) {
  for (SortKind kind : {SortKind::Number, SortKind::Text, SortKind::DateTime, SortKind::Logical}) {
    EXPECT_TRUE(SortOrder({}, kind, true).empty());
    EXPECT_EQ(SortOrder({"x"}, kind, false), Order{0});
  }
}

TEST(ListSortTest, SortListByColumnReordersWholeRows) {
  struct Row {
    std::string code;
    std::string change;
  };
  std::vector<Row> rows = {
      {"600000", "1.5%"}, {"000001", "-2.1%"}, {"300750", "1.5%"}, {"688981", "10%"}, {"002594", "0"},
  };
  auto changeOf = [](const Row& row) { return row.change; };
  auto codes = [&] {
    std::vector<std::string> out;
    for (const Row& row : rows) {
      out.push_back(row.code);
    }
    return out;
  };

  EXPECT_GE(SortListByColumn(rows, changeOf, SortKind::Number, false), 0);
  EXPECT_EQ(codes(), (std::vector<std::string>{"688981", "300750", "600000", "002594", "000001"}));

  // Sorting back from there keeps the tied rows in their current order.
  SortListByColumn(rows, changeOf, SortKind::Number, true);
  EXPECT_EQ(codes(), (std::vector<std::string>{"000001", "002594", "300750", "600000", "688981"}));

  SortListByColumn(rows, [](const Row& row) { return row.code; }, SortKind::Text, false);
  EXPECT_EQ(codes(), (std::vector<std::string>{"688981", "600000", "300750", "002594", "000001"}));
}

}  // namespace
}  // namespace kestrova
