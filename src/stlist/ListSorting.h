#pragma once
// The list's orders: the default order chosen by radio buttons (latest events
// first), applied after every full fetch and on a radio click, and the sort by
// a header click. Both refuse while a worker fills columns by row.
#include <atomic>

#include "shell/Form.h"
#include "shell/Services.h"
#include "common/ListSort.h"
#include "stlist/StList.h"

namespace kestrova {

struct ColumnSortRule {
  SortKind kind;
  bool ascending;
  int column = -1;
};

class ListSorting {
 public:
  ListSorting(Services& services, Form& mainForm, StList& list) : services_(services), form_(mainForm), list_(list) {}

  // False (with the message) when the ST information refresh runs.
  bool DefaultSort();
  // The order DefaultSort would apply now.
  ColumnSortRule DefaultOrder() const;

  // False (with the message) when a filling worker runs.
  bool HeaderClick(int column);
  // Kind and direction of a header click on `column` for a direction flag.
  static ColumnSortRule HeaderRule(int column, bool directionFlag);
  bool DirectionFlag() const { return directionFlag_.load(); }

 private:
  Services& services_;
  Form& form_;
  StList& list_;
  std::atomic<bool> directionFlag_{false};
};

}  // namespace kestrova
