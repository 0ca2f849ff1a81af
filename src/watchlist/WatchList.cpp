#include "watchlist/WatchList.h"

#include "common/TextHelpers.h"

namespace kestrova {

std::string FileSafeCell(std::string_view text) {
  return ReplacePairs(std::string(text), {{"\r\n", " "}, {"\r", " "}, {"\n", " "}, {",", "，"}});
}

bool WatchList::RowEditor::Write(int column, std::string_view text) {
  if (column < 0 || column >= watch::kColumnCount) {
    return false;
  }
  std::string safe = FileSafeCell(text);
  std::string& cell = row_.cells[static_cast<std::size_t>(column)];
  if (cell == safe) {
    return false;
  }
  cell = std::move(safe);
  changed_ = true;
  return true;
}

int WatchList::RowCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(rows_.size());
}

std::optional<WatchRow> WatchList::Row(int row) const {
  std::lock_guard lock(mutex_);
  if (row < 0 || row >= static_cast<int>(rows_.size())) {
    return std::nullopt;
  }
  return rows_[static_cast<std::size_t>(row)];
}

std::optional<WatchRow> WatchList::RowOfCode(std::string_view code) const {
  std::lock_guard lock(mutex_);
  int row = FindRowLocked(code);
  if (row < 0) {
    return std::nullopt;
  }
  return rows_[static_cast<std::size_t>(row)];
}

std::optional<WatchRow> WatchList::RowById(RowId id) const {
  std::lock_guard lock(mutex_);
  int row = FindIdLocked(id);
  if (row < 0) {
    return std::nullopt;
  }
  return rows_[static_cast<std::size_t>(row)];
}

std::vector<WatchRow> WatchList::Snapshot() const {
  std::lock_guard lock(mutex_);
  return rows_;
}

std::vector<std::string> WatchList::Codes() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> codes;
  codes.reserve(rows_.size());
  for (const WatchRow& row : rows_) {
    codes.push_back(row.Code());
  }
  return codes;
}

int WatchList::FindRowByCode(std::string_view code) const {
  std::lock_guard lock(mutex_);
  return FindRowLocked(code);
}

int WatchList::FindRowLocked(std::string_view code) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].Code() == code) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

int WatchList::FindIdLocked(RowId id) const {
  for (std::size_t i = 0; id != 0 && i < rows_.size(); ++i) {
    if (rows_[i].id == id) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void WatchList::EditRowsLocked(const std::vector<int>& indices, const std::function<void(RowEditor&)>& edit,
                               std::vector<int>& changed) {
  for (int index : indices) {
    RowEditor editor(rows_[static_cast<std::size_t>(index)], index);
    bool wasAlerted = editor.Alerted();
    edit(editor);
    if (editor.changed_ || wasAlerted != editor.Alerted()) {
      changed.push_back(index);
    }
  }
}

int WatchList::EditRowsByCode(std::string_view code, const std::function<void(RowEditor&)>& edit) {
  std::vector<int> indices;
  std::vector<int> changed;
  {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].Code() == code) {
        indices.push_back(static_cast<int>(i));
      }
    }
    EditRowsLocked(indices, edit, changed);
  }
  for (int index : changed) {
    observers_.Notify({ChangeKind::Cell, index});
  }
  return static_cast<int>(indices.size());
}

bool WatchList::EditRowById(RowId id, const std::function<void(RowEditor&)>& edit) {
  std::vector<int> changed;
  {
    std::lock_guard lock(mutex_);
    int index = FindIdLocked(id);
    if (index < 0) {
      return false;
    }
    EditRowsLocked({index}, edit, changed);
  }
  for (int index : changed) {
    observers_.Notify({ChangeKind::Cell, index});
  }
  return true;
}

bool WatchList::EditRowByCode(std::string_view code, const std::function<void(RowEditor&)>& edit,
                              bool addWhenMissing) {
  bool added = false;
  bool changed = false;
  int index = -1;
  {
    std::lock_guard lock(mutex_);
    index = FindRowLocked(code);
    if (index < 0) {
      if (!addWhenMissing) {
        return false;
      }
      rows_.emplace_back();
      rows_.back().id = ++lastId_;
      index = static_cast<int>(rows_.size()) - 1;
      added = true;
    }
    RowEditor editor(rows_[static_cast<std::size_t>(index)], index);
    bool wasAlerted = editor.Alerted();
    edit(editor);
    changed = editor.changed_ || wasAlerted != editor.Alerted();
  }
  if (added) {
    NotifyRows();
  } else if (changed) {
    observers_.Notify({ChangeKind::Cell, index});
  }
  return true;
}

bool WatchList::RemoveByCode(std::string_view code) {
  {
    std::lock_guard lock(mutex_);
    int row = FindRowLocked(code);
    if (row < 0) {
      return false;
    }
    rows_.erase(rows_.begin() + row);
  }
  NotifyRows();
  return true;
}

bool WatchList::RemoveById(RowId id) {
  {
    std::lock_guard lock(mutex_);
    int row = FindIdLocked(id);
    if (row < 0) {
      return false;
    }
    rows_.erase(rows_.begin() + row);
  }
  NotifyRows();
  return true;
}

void WatchList::Clear() {
  {
    std::lock_guard lock(mutex_);
    rows_.clear();
  }
  NotifyRows();
}

void WatchList::Replace(std::vector<WatchRow> rows) {
  {
    std::lock_guard lock(mutex_);
    rows_ = std::move(rows);
    for (WatchRow& row : rows_) {
      row.id = ++lastId_;
    }
  }
  NotifyRows();
}

void WatchList::Renumber() {
  {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      rows_[i].cells[watch::kColSequence] = std::to_string(i + 1);
    }
  }
  NotifyRows();
}

void WatchList::SortByColumn(int column, SortKind kind, bool ascending) {
  if (column < 0 || column >= watch::kColumnCount) {
    return;
  }
  {
    std::lock_guard lock(mutex_);
    SortListByColumn(rows_, [column](const WatchRow& row) -> const std::string& { return row.Cell(column); }, kind,
                     ascending);
  }
  NotifyRows();
}

}  // namespace kestrova
