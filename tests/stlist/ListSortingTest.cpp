/*
 * Tests for ListSorting. DefaultOrder chooses a column, a kind and a direction from the sort radio
 * and the only-show boxes. HeaderRule maps a column and a direction flag to a rule, and
 * HeaderClick sorts the list, numbering the rows again. Sorting is refused with a message while
 * any worker button is disabled, that is, while columns are still being filled.
 */
#include <gtest/gtest.h>

#include "StListHarness.h"

namespace kestrova {
namespace {

using namespace mainform;

TEST(ListSortingTest, DefaultOrderByRadioAndOnlyShowBoxes) {
  struct Case {
    std::string_view radio;
    std::string_view box;
    int column;
    SortKind kind;
    bool ascending;
  };
  // With no radio checked, the order is the same as with the ST-time radio. Under the event radio,
  // the closed-cases box switches to penalties in ascending order and the restructuring box
  // switches to the restructuring column.
  const Case cases[] = {
      {{}, {}, kColStTime, SortKind::Text, false},
      {kSortByStTimeRadio, {}, kColStTime, SortKind::Text, false},
      {kSortByRestructuringRadio, {}, kColRestructuring, SortKind::Text, false},
      {kSortByProgressRadio, {}, kColStProgress, SortKind::Text, false},
      {kSortByInflowRadio, {}, kColFiveDayInflow, SortKind::Number, false},
      {kSortByEventRadio, {}, kColEventDriven, SortKind::Text, false},
      {kSortByEventRadio, kOnlyClosedCasesCheck, kColPenalties, SortKind::Text, true},
      {kSortByEventRadio, kOnlyRestructuringCheck, kColRestructuring, SortKind::Text, false},
  };
  for (const Case& c : cases) {
    test::StListHarness h;
    if (!c.radio.empty()) {
      h.form.SetChecked(c.radio, true);
    }
    if (!c.box.empty()) {
      h.form.SetChecked(c.box, true);
    }
    ColumnSortRule rule = h.sorting.DefaultOrder();
    EXPECT_EQ(rule.column, c.column) << c.radio << c.box;
    EXPECT_EQ(rule.kind, c.kind) << c.radio << c.box;
    EXPECT_EQ(rule.ascending, c.ascending) << c.radio << c.box;
  }
}

TEST(ListSortingTest, HeaderRulesAndDirectionFlag) {
  struct Case {
    int column;
    SortKind kind;
    bool ascendingWhenFlagFalse;
    bool ascendingWhenFlagTrue;
  };
  // Columns 1 and 23 sort as numbers and always ascending, while 3 and 20 follow the flag. Column
  // 24 sorts as text and always ascending, 13 follows the flag, and 2 and 26 are always
  // descending.
  for (const Case& c : {Case{1, SortKind::Number, true, true}, Case{23, SortKind::Number, true, true},
                        Case{3, SortKind::Number, false, true}, Case{20, SortKind::Number, false, true},
                        Case{24, SortKind::Text, true, true}, Case{13, SortKind::Text, false, true},
                        Case{2, SortKind::Text, false, false}, Case{26, SortKind::Text, false, false}}) {
    EXPECT_EQ(ListSorting::HeaderRule(c.column, false).kind, c.kind) << c.column;
    EXPECT_EQ(ListSorting::HeaderRule(c.column, false).ascending, c.ascendingWhenFlagFalse) << c.column;
    EXPECT_EQ(ListSorting::HeaderRule(c.column, true).ascending, c.ascendingWhenFlagTrue) << c.column;
  }

  test::StListHarness h;
  h.FetchAll();
  // Code always sorts ascending, so two clicks give the same order, with the smallest code first.
  ASSERT_TRUE(h.sorting.HeaderClick(kColCode));
  std::vector<std::string> byCode = h.Codes();
  ASSERT_TRUE(h.sorting.HeaderClick(kColCode));
  EXPECT_EQ(h.Codes(), byCode) << "code sorts ascending on every click";
  EXPECT_EQ(byCode.front(), "000010");

  // The flag alternates, so the second click on change gives exactly the reverse of the first.
  ASSERT_TRUE(h.sorting.HeaderClick(kColChange));  // flag was false again: descending
  std::vector<std::string> descending = h.Codes();
  ASSERT_TRUE(h.sorting.HeaderClick(kColChange));
  std::vector<std::string> ascending = h.Codes();
  std::reverse(ascending.begin(), ascending.end());
  EXPECT_EQ(descending, ascending);
  // After a sort the sequence column is numbered again from "1" through at least "40".
  EXPECT_EQ(h.list.Cell(0, kColSequence), "1");
  EXPECT_EQ(h.list.Cell(39, kColSequence), "40");
}

TEST(ListSortingTest, RefusedWhileWorkersFillColumns) {
  test::StListHarness h;
  h.FetchAll();
  std::vector<std::string> before = h.Codes();
  // Each of the six buttons, disabled on its own, refuses the click and shows one message, so
  // there are six messages and the order is unchanged.
  for (std::string_view button : {kFetchAllButton, kDataUpdateButton, kScanRestructuringButton, kScanProgressButton,
                                  kForecastButton, kLatestReportButton}) {
    h.form.SetEnabled(button, false);
    EXPECT_FALSE(h.sorting.HeaderClick(kColPrice)) << button;
    h.form.SetEnabled(button, true);
  }
  EXPECT_EQ(h.Codes(), before);
  auto messages = h.platform.Messages();
  ASSERT_EQ(messages.size(), 6u);
  EXPECT_EQ(messages[0].title, "提示");
  EXPECT_EQ(messages[0].text, "请等待数据获取完成后才能使用排序");

  // DefaultSort refuses the same way, but with the message used during a data update.
  h.form.SetEnabled(kDataUpdateButton, false);
  EXPECT_FALSE(h.sorting.DefaultSort());
  EXPECT_EQ(h.platform.Messages().back().text, "请等待数据更新完成");
}

}  // namespace
}  // namespace kestrova
