#pragma once
// The rows of the watchlist, shared by window 6 and the polling worker. One
// mutex guards every operation; an operation that finds a row by its code and
// writes it does both under that lock, so a sort while a round runs never
// puts a quote into another stock's row. Observers hear about changes after
// the lock is released.
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ListSort.h"
#include "common/ObserverList.h"
#include "watchlist/WatchColumns.h"

namespace kestrova {

struct WatchRow {
  std::array<std::string, watch::kColumnCount> cells;
  // Set once the row has alerted; stays until the window is opened again.
  bool alerted = false;
  // Given by the list as the row goes in (a load, an add), never reused: a
  // file may hold one code twice, so what the user picked is named by this.
  // 0 for a row not in the list.
  std::uint64_t id = 0;

  const std::string& Code() const { return cells[watch::kColCode]; }
  const std::string& Cell(int column) const { return cells[static_cast<std::size_t>(column)]; }
};

// The watch file has no quoting: a comma or a line break in a cell would
// shift every later column of its row. They are kept as "，" and a blank.
std::string FileSafeCell(std::string_view text);

class WatchList {
 public:
  enum class ChangeKind { Cell, Rows };
  struct Change {
    ChangeKind kind;
    int row = -1;
  };
  using Observer = std::function<void(const Change&)>;
  using RowId = std::uint64_t;

  // Edits one row under the list's lock.
  class RowEditor {
   public:
    // Writes the cell (made file-safe) only when its text differs.
    bool Write(int column, std::string_view text);
    const std::string& Cell(int column) const { return row_.Cell(column); }
    bool Alerted() const { return row_.alerted; }
    void SetAlerted() { row_.alerted = true; }
    int RowIndex() const { return index_; }

   private:
    friend class WatchList;
    RowEditor(WatchRow& row, int index) : row_(row), index_(index) {}
    WatchRow& row_;
    int index_;
    bool changed_ = false;
  };

  int RowCount() const;
  std::optional<WatchRow> Row(int row) const;
  std::optional<WatchRow> RowOfCode(std::string_view code) const;
  std::optional<WatchRow> RowById(RowId id) const;
  std::vector<WatchRow> Snapshot() const;
  std::vector<std::string> Codes() const;

  // Index of the first row with this code in column 1, or -1.
  int FindRowByCode(std::string_view code) const;
  // Runs `edit` on the row of `code`, or on a new row at the end when no row
  // has it (`addWhenMissing`); false when nothing was edited. `edit` must not
  // call back into the list.
  bool EditRowByCode(std::string_view code, const std::function<void(RowEditor&)>& edit, bool addWhenMissing = false);
  // Runs `edit` on every row of `code`, in order; how many there were.
  int EditRowsByCode(std::string_view code, const std::function<void(RowEditor&)>& edit);
  // Runs `edit` on the row of this id; false when it is gone.
  bool EditRowById(RowId id, const std::function<void(RowEditor&)>& edit);

  bool RemoveByCode(std::string_view code);
  bool RemoveById(RowId id);
  void Clear();
  // Rows as loaded from the file, as they stand (no cell is altered).
  void Replace(std::vector<WatchRow> rows);

  // Column 0 becomes 1..n.
  void Renumber();
  // Orders the rows by one column; each alerted mark stays with its stock.
  void SortByColumn(int column, SortKind kind, bool ascending);

  int Subscribe(Observer observer) { return observers_.Subscribe(std::move(observer)); }
  void Unsubscribe(int id) { observers_.Unsubscribe(id); }

 private:
  int FindRowLocked(std::string_view code) const;
  int FindIdLocked(RowId id) const;
  // Runs `edit` on the rows at `indices`, then says which changed.
  void EditRowsLocked(const std::vector<int>& indices, const std::function<void(RowEditor&)>& edit,
                      std::vector<int>& changed);
  void NotifyRows() const { observers_.Notify({ChangeKind::Rows, -1}); }

  mutable std::mutex mutex_;
  std::vector<WatchRow> rows_;
  RowId lastId_ = 0;
  ObserverList<Change> observers_;
};

}  // namespace kestrova
