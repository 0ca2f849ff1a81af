#include "newswindow/NewsList.h"

#include <algorithm>

#include "common/ListSort.h"

namespace kestrova {

namespace {

const std::string& KeyOf(const NewsRow& row, NewsRowKey key) {
  return key == NewsRowKey::ArtCode ? row.artCode : row.name;
}

}  // namespace

NewsList::Generation NewsList::Reset() {
  Generation generation;
  {
    std::lock_guard lock(mutex_);
    rows_.clear();
    ++version_;
    generation = ++generation_;
  }
  Notify();
  return generation;
}

NewsList::Generation NewsList::CurrentGeneration() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

bool NewsList::IsCurrent(Generation generation) const {
  std::lock_guard lock(mutex_);
  return generation == generation_;
}

int NewsList::AppendMissing(Generation generation, const std::vector<NewsRow>& rows, NewsRowKey key) {
  int added = 0;
  {
    std::lock_guard lock(mutex_);
    if (generation != generation_) {
      return 0;
    }
    for (const NewsRow& row : rows) {
      const std::string& wanted = KeyOf(row, key);
      bool present = std::any_of(rows_.begin(), rows_.end(),
                                 [&](const NewsRow& existing) { return KeyOf(existing, key) == wanted; });
      if (!present) {
        rows_.push_back(row);
        rows_.back().id = ++lastId_;
        ++added;
      }
    }
  }
  if (added > 0) {
    Notify();
  }
  return added;
}

bool NewsList::Fill(Generation generation, std::vector<NewsRow> rows) {
  {
    std::lock_guard lock(mutex_);
    if (generation != generation_) {
      return false;
    }
    rows_ = std::move(rows);
    for (NewsRow& row : rows_) {
      row.id = ++lastId_;
    }
    ++version_;
  }
  Notify();
  return true;
}

void NewsList::SortByDateDescending(Generation generation) {
  {
    std::lock_guard lock(mutex_);
    if (generation != generation_) {
      return;
    }
    SortListByColumn(rows_, [](const NewsRow& row) -> const std::string& { return row.date; }, SortKind::Text,
                     false);
    ++version_;
  }
  Notify();
}

int NewsList::RowCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(rows_.size());
}

std::optional<NewsRow> NewsList::Row(int index) const {
  std::lock_guard lock(mutex_);
  if (index < 0 || index >= static_cast<int>(rows_.size())) {
    return std::nullopt;
  }
  return rows_[static_cast<std::size_t>(index)];
}

std::optional<NewsRow> NewsList::RowById(RowId id) const {
  std::lock_guard lock(mutex_);
  for (const NewsRow& row : rows_) {
    if (row.id == id && id != 0) {
      return row;
    }
  }
  return std::nullopt;
}

std::vector<NewsRow> NewsList::Rows() const {
  std::lock_guard lock(mutex_);
  return rows_;
}

NewsListState NewsList::State() const {
  std::lock_guard lock(mutex_);
  return {rows_, version_};
}

int NewsList::FindArtCode(const std::string& artCode) const {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].artCode == artCode) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void NewsList::SetChecked(RowId id, bool checked) {
  {
    std::lock_guard lock(mutex_);
    auto row = std::find_if(rows_.begin(), rows_.end(), [id](const NewsRow& each) { return each.id == id; });
    if (id == 0 || row == rows_.end() || row->checked == checked) {
      return;
    }
    row->checked = checked;
  }
  Notify();
}

void NewsList::SetAllChecked(bool checked) {
  {
    std::lock_guard lock(mutex_);
    for (NewsRow& row : rows_) {
      row.checked = checked;
    }
  }
  Notify();
}

}  // namespace kestrova
