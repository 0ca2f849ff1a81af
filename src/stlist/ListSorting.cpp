/*
 * Sorts the StList in place and renumbers it afterwards. The order comes either from the form's
 * check boxes and radio buttons or from a clicked header column. Both paths refuse with a message
 * while any of the buttons they check is disabled. HeaderClick flips the atomic directionFlag_
 * after each sort, so for the columns whose direction depends on it, repeated clicks alternate.
 */
#include "stlist/ListSorting.h"

#include <array>

#include "shell/MainFormControls.h"
#include "shell/Platform.h"
#include "stlist/StColumns.h"

namespace kestrova {

using namespace mainform;

ColumnSortRule ListSorting::DefaultOrder() const {
  // The first checked control decides; the only-show boxes come before the
  // radio buttons, and "被ST时间" (or none) is the fallback.
  struct Choice {
    std::string_view control;
    ColumnSortRule rule;
  };
  static constexpr std::array<Choice, 6> kChoices{{
      {kOnlyRestructuringCheck, {SortKind::Text, false, kColRestructuring}},
      {kOnlyClosedCasesCheck, {SortKind::Text, true, kColPenalties}},
      {kSortByRestructuringRadio, {SortKind::Text, false, kColRestructuring}},
      {kSortByProgressRadio, {SortKind::Text, false, kColStProgress}},
      {kSortByInflowRadio, {SortKind::Number, false, kColFiveDayInflow}},
      {kSortByEventRadio, {SortKind::Text, false, kColEventDriven}},
  }};
  // Scanned in table order and the first checked control wins: with both the restructuring
  // only-show box and the event radio checked, the restructuring column is sorted descending as
  // text.
  for (const Choice& choice : kChoices) {
    if (form_.Checked(choice.control)) {
      return choice.rule;
    }
  }
  return {SortKind::Text, false, kColStTime};
}

bool ListSorting::DefaultSort() {
  if (!form_.Enabled(kDataUpdateButton)) {
    services_.platform.ShowMessage("", "请等待数据更新完成");
    return false;
  }
  ColumnSortRule rule = DefaultOrder();
  list_.SortByColumn(rule.column, rule.kind, rule.ascending);
  list_.Renumber();
  return true;
}

// The flag matters only for columns 3, 4, 19, 20 (numbers) and 13 (text). The returned rule keeps
// column -1, so callers pass the column separately.
ColumnSortRule ListSorting::HeaderRule(int column, bool flag) {
  switch (column) {
    case 0: case 1: case 6: case 8: case 11: case 17: case 18: case 23:
      return {SortKind::Number, true};
    case 3: case 4: case 19: case 20:
      return {SortKind::Number, flag};
    case 24:
      return {SortKind::Text, true};
    case 13:
      return {SortKind::Text, flag};
    default:
      return {SortKind::Text, false};
  }
}

bool ListSorting::HeaderClick(int column) {
  static constexpr std::array<std::string_view, 6> kFillingButtons{
      kFetchAllButton, kDataUpdateButton, kScanRestructuringButton, kScanProgressButton, kForecastButton,
      kLatestReportButton};
  // All six buttons must be enabled; the first disabled one stops the sort.
  for (std::string_view button : kFillingButtons) {
    if (!form_.Enabled(button)) {
      services_.platform.ShowMessage("提示", "请等待数据获取完成后才能使用排序");
      return false;
    }
  }
  ColumnSortRule rule = HeaderRule(column, directionFlag_.load());
  list_.SortByColumn(column, rule.kind, rule.ascending);
  // The flag is shared by all columns and toggled after the sort. With the flag false, column 3 is
  // sorted descending; the next click on 3, 4, 19, 20 or 13 sorts ascending.
  directionFlag_.store(!directionFlag_.load());
  list_.Renumber();
  return true;
}

}  // namespace kestrova
