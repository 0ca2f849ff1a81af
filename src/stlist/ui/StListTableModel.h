#pragma once
// The ST list as a Qt table model. Workers change the StList from any thread;
// the adapter hears about it, and on the UI thread (coalesced, at most once per
// event-loop turn) copies the rows and tells the view exactly what changed.
// The view only ever sees the UI thread's copy, so row counts never shift
// under it.
#include <QAbstractTableModel>
#include <atomic>
#include <vector>

#include "stlist/StList.h"

namespace kestrova::ui {

class StListTableModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit StListTableModel(StList& list, QObject* parent = nullptr);
  ~StListTableModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Brings the copy up to date now (tests and the start-up path).
  void SyncNow();

  // The stock shown in a row of the view's copy ("" when none), and the row
  // that shows a stock (-1 when none). Gestures act on the stock, never on
  // the row number, which a worker's sort may give to another stock.
  std::string CodeAt(int row) const;
  int RowOfCode(std::string_view code) const;

 private:
  void ScheduleSync();

  StList& list_;
  int subscription_ = 0;
  std::atomic<bool> syncPending_{false};
  std::vector<StRow> rows_;
};

}  // namespace kestrova::ui
