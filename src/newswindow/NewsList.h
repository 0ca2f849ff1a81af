#pragma once
// The rows of window 4's list "超列_公告", shared by the window and the
// workers that fill it. One mutex guards every operation. Each mode starts
// with Reset(), which names a new generation: a worker of an earlier mode
// that is still running can no longer add to the list. Appends check for the
// row's key in the same critical section, so two fillers running together
// (a refill and a timer tick) never add one announcement twice. Every row
// gets an id as it goes in; the window acts by it. Observers hear after the
// lock is released.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/ObserverList.h"
#include "newswindow/NewsRow.h"

namespace kestrova {

// What makes a row the same as another: the art code (announcements and
// news), or the stock name (risk warnings: one row per stock).
enum class NewsRowKey { ArtCode, Name };

struct NewsListState {
  std::vector<NewsRow> rows;
  // Changes whenever rows are removed or reordered; between two equal
  // versions rows are only appended or (un)checked.
  unsigned long long version = 0;
};

class NewsList {
 public:
  using Generation = unsigned long long;
  using RowId = std::uint64_t;

  // Deletes every row and starts a new generation.
  Generation Reset();
  Generation CurrentGeneration() const;
  bool IsCurrent(Generation generation) const;

  // Appends each row whose key is not in the list yet, in order; nothing
  // when `generation` is no longer current. Returns how many were added.
  int AppendMissing(Generation generation, const std::vector<NewsRow>& rows, NewsRowKey key);
  // Replaces every row, for a list fetched as a whole; false when stale.
  bool Fill(Generation generation, std::vector<NewsRow> rows);
  // Orders the rows by their date column as text, newest first.
  void SortByDateDescending(Generation generation);

  int RowCount() const;
  std::optional<NewsRow> Row(int index) const;
  // The row with this id, wherever sorting has moved it; none once removed.
  std::optional<NewsRow> RowById(RowId id) const;
  std::vector<NewsRow> Rows() const;
  NewsListState State() const;
  // The index of the first row with this art code, or -1.
  int FindArtCode(const std::string& artCode) const;

  void SetChecked(RowId id, bool checked);
  void SetAllChecked(bool checked);

  int Subscribe(ObserverList<int>::Observer observer) { return observers_.Subscribe(std::move(observer)); }
  void Unsubscribe(int id) { observers_.Unsubscribe(id); }

 private:
  void Notify() const { observers_.Notify(0); }

  mutable std::mutex mutex_;
  std::vector<NewsRow> rows_;
  Generation generation_ = 0;
  unsigned long long version_ = 0;
  RowId lastId_ = 0;
  ObserverList<int> observers_;
};

}  // namespace kestrova
