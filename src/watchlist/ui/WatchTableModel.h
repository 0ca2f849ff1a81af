#pragma once
// The watchlist as a Qt table model. Workers change the WatchList from any
// thread; the adapter copies it on the UI thread (coalesced, at most once per
// event-loop turn). The list is a few dozen rows, so a whole copy is cheap.
#include <QAbstractTableModel>
#include <atomic>
#include <vector>

#include "watchlist/WatchList.h"

namespace kestrova::ui {

class WatchTableModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit WatchTableModel(WatchList& list, QObject* parent = nullptr);
  ~WatchTableModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void SyncNow();
  // The stock of a row of the copy ("" when none), and the row of a stock.
  std::string CodeAt(int row) const;
  int RowOfCode(std::string_view code) const;
  // The list's id of a row of the copy (0 when none), and the row of an id.
  WatchList::RowId IdAt(int row) const;
  int RowOfId(WatchList::RowId id) const;
  bool AlertedAt(int row) const;

 signals:
  // The copy changed; the view puts its selection back on its stock.
  void Synced();

 private:
  WatchList& list_;
  int subscription_ = 0;
  std::atomic<bool> syncPending_{false};
  std::vector<WatchRow> rows_;
};

}  // namespace kestrova::ui
