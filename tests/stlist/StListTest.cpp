#include "stlist/StList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace kestrova {
namespace {

StRow MakeRow(const std::string& code, const std::string& name, const std::string& price = "1") {
  StRow row;
  row.cells[kColCode] = code;
  row.cells[kColName] = name;
  row.cells[kColPrice] = price;
  return row;
}

TEST(StListTest, ColumnsHaveTheirTitlesAndHiddenWidths) {
  EXPECT_EQ(kStColumns[kColSequence].title, "序号");
  EXPECT_EQ(kStColumns[kColStTime].title, "（叠加）被ST时间");
  EXPECT_EQ(kStColumns[kColTopHolders].title, "前十大流通股东");
  std::vector<int> hidden;
  for (int c = 0; c < kStColumnCount; ++c) {
    if (kStColumns[static_cast<std::size_t>(c)].width == 0) {
      hidden.push_back(c);
    }
  }
  EXPECT_EQ(hidden, (std::vector<int>{kColCompanyName, kColReserved2, kColLatestReport}));
}

TEST(StListTest, CellMemberSkipsEmptyMembers) {
  struct Case {
    const char* text;
    int n;
    const char* member;
  };
  for (const Case& c : {Case{"2024-05-06|标题||AN2024|", 3, "AN2024"}, Case{"a||b", 2, "b"}, Case{"", 1, ""},
                        Case{"a|b", 3, ""}, Case{"a|b", 0, ""}}) {
    EXPECT_EQ(CellMember(c.text, c.n), c.member) << c.text << " #" << c.n;
  }
}

TEST(StListTest, WriteCellNotifiesOnlyRealChanges) {
  StList list;
  EXPECT_EQ(list.FindRowByCode("000001"), -1);
  list.Renumber();  // empty list: nothing happens
  list.AppendRows({MakeRow("000001", "*ST甲"), MakeRow("600001", "ST乙")});
  int notifications = 0;
  list.Subscribe([&](const StList::Change& change) {
    if (change.kind == StList::ChangeKind::Cell) {
      ++notifications;
    }
  });
  EXPECT_TRUE(list.WriteCell(1, kColPrice, "3.5"));
  EXPECT_FALSE(list.WriteCell(1, kColPrice, "3.5"));
  EXPECT_FALSE(list.WriteCell(5, kColPrice, "3.5"));
  EXPECT_FALSE(list.WriteCell(0, kStColumnCount, "x"));
  EXPECT_EQ(notifications, 1);
  EXPECT_EQ(list.FindRowByCode("600001"), 1);
  EXPECT_EQ(list.FindRowByCode("60000"), -1) << "codes match exactly";

  list.Renumber();
  EXPECT_EQ(list.Cell(0, kColSequence), "1");
  EXPECT_EQ(list.Cell(1, kColSequence), "2");
}

TEST(StListTest, SortMovesCheckMarksWithTheirRows) {
  StList list;
  list.AppendRows({MakeRow("000003", "丙", "3"), MakeRow("000001", "甲", "-1.5"), MakeRow("000002", "乙", "2")});
  list.SetChecked(0, true);  // 000003
  list.SortByColumn(kColPrice, SortKind::Number, true);
  EXPECT_EQ(list.Cell(0, kColCode), "000001");
  EXPECT_EQ(list.Cell(2, kColCode), "000003");
  EXPECT_TRUE(list.Checked(2));
  EXPECT_FALSE(list.Checked(0));
}

TEST(StListTest, TickAndSelectionStayWithTheirStockThroughASort) {
  StList list;
  list.AppendRows({MakeRow("000003", "丙", "3"), MakeRow("000001", "甲", "-1.5"), MakeRow("000002", "乙", "2")});
  list.SetCurrentRow(0);  // 000003, as the view showed it
  list.SortByColumn(kColPrice, SortKind::Number, true);
  // A tick made on the row the view still shows as 000003 lands on 000003.
  list.SetCheckedByCode("000003", true);
  EXPECT_TRUE(list.Checked(list.FindRowByCode("000003")));
  EXPECT_EQ(list.CurrentCode(), "000003");
  EXPECT_EQ(list.CurrentRow(), 2);
  list.SetCheckedByCode("999999", true);  // gone since: nothing happens
  EXPECT_FALSE(list.Checked(0));
  list.Clear();
  EXPECT_EQ(list.CurrentRow(), -1);
}

// Writers find their stock by code while another thread keeps re-sorting the
// list: every price must land in its own stock's row. Run under the tsan
// preset this also proves the list free of data races.
TEST(StListTest, ConcurrentWritersAndSortNeverMixRows) {
  constexpr int kStocks = 60;
  StList list;
  std::vector<StRow> rows;
  for (int i = 0; i < kStocks; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "%06d", i);
    rows.push_back(MakeRow(code, "name" + std::to_string(i), "0"));
  }
  list.AppendRows(std::move(rows));
  std::atomic<bool> stop{false};
  std::thread sorter([&] {
    bool ascending = true;
    while (!stop.load()) {
      list.SortByColumn(kColPrice, SortKind::Number, ascending);
      list.Renumber();
      ascending = !ascending;
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < 3; ++w) {
    writers.emplace_back([&, w] {
      for (int round = 0; round < 200; ++round) {
        for (int i = w; i < kStocks; i += 3) {
          char code[16];
          std::snprintf(code, sizeof code, "%06d", i);
          list.EditRowByCode(code, [&](StList::RowEditor& row) {
            row.Write(kColPrice, std::to_string(i * 1000 + round));
            row.Write(kColChange, "name" + std::to_string(i));
          });
        }
      }
    });
  }
  for (auto& t : writers) {
    t.join();
  }
  stop = true;
  sorter.join();

  for (const StRow& row : list.Snapshot()) {
    int stock = std::stoi(row.Code());
    EXPECT_EQ(row.cells[kColChange], row.Name()) << "a write landed in another stock's row";
    EXPECT_EQ(row.cells[kColPrice], std::to_string(stock * 1000 + 199));
  }
}

}  // namespace
}  // namespace kestrova
