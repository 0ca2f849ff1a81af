#include "watchlist/ui/WatchTableModel.h"

#include <QBrush>
#include <QColor>
#include <QStyle>
#include <QApplication>

#include "shell/ui/FormBinder.h"
#include "shell/ui/UiThread.h"

namespace kestrova::ui {

WatchTableModel::WatchTableModel(WatchList& list, QObject* parent) : QAbstractTableModel(parent), list_(list) {
  rows_ = list_.Snapshot();
  subscription_ = list_.Subscribe([this](const WatchList::Change&) {
    if (!syncPending_.exchange(true)) {
      PostToUi(this, [this] { SyncNow(); });
    }
  });
}

WatchTableModel::~WatchTableModel() {
  list_.Unsubscribe(subscription_);
}

void WatchTableModel::SyncNow() {
  syncPending_.store(false);
  std::vector<WatchRow> fresh = list_.Snapshot();
  if (fresh.size() == rows_.size()) {
    rows_ = std::move(fresh);
    if (!rows_.empty()) {
      emit dataChanged(index(0, 0), index(rowCount() - 1, watch::kColumnCount - 1));
    }
  } else {
    beginResetModel();
    rows_ = std::move(fresh);
    endResetModel();
  }
  emit Synced();
}

int WatchTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int WatchTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : watch::kColumnCount;
}

QVariant WatchTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) {
    return {};
  }
  const WatchRow& row = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return ToQ(row.Cell(index.column()));
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(
          (watch::kColumns[static_cast<std::size_t>(index.column())].align == watch::Align::Right ? Qt::AlignRight
                                                                                                    : Qt::AlignLeft) |
          Qt::AlignVCenter);
    case Qt::DecorationRole:
      // The alerted mark: the row's state image.
      if (row.alerted && index.column() == watch::kColSequence) {
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
      }
      return {};
    case Qt::ForegroundRole:
      return row.alerted ? QVariant(QBrush(QColor(200, 0, 0))) : QVariant();
    default:
      return {};
  }
}

QVariant WatchTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= watch::kColumnCount) {
    return {};
  }
  if (role == Qt::DisplayRole) {
    return ToQ(watch::kColumns[static_cast<std::size_t>(section)].title);
  }
  return {};
}

std::string WatchTableModel::CodeAt(int row) const {
  return row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)].Code() : std::string();
}

int WatchTableModel::RowOfCode(std::string_view code) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (!code.empty() && rows_[i].Code() == code) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

WatchList::RowId WatchTableModel::IdAt(int row) const {
  return row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)].id : 0;
}

int WatchTableModel::RowOfId(WatchList::RowId id) const {
  for (std::size_t i = 0; id != 0 && i < rows_.size(); ++i) {
    if (rows_[i].id == id) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool WatchTableModel::AlertedAt(int row) const {
  return row >= 0 && row < rowCount() && rows_[static_cast<std::size_t>(row)].alerted;
}

}  // namespace kestrova::ui
