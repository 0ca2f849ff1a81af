#include "stlist/ui/StListTableModel.h"

#include <QColor>

#include "shell/ui/UiThread.h"
#include "common/TextHelpers.h"

namespace kestrova::ui {

StListTableModel::StListTableModel(StList& list, QObject* parent) : QAbstractTableModel(parent), list_(list) {
  subscription_ = list_.Subscribe([this](const StList::Change&) { ScheduleSync(); });
  SyncNow();
}

StListTableModel::~StListTableModel() {
  list_.Unsubscribe(subscription_);
}

void StListTableModel::ScheduleSync() {
  if (!syncPending_.exchange(true)) {
    PostToUi(this, [this] { SyncNow(); });
  }
}

void StListTableModel::SyncNow() {
  syncPending_.store(false);
  std::vector<StRow> fresh = list_.Snapshot();
  if (fresh.size() != rows_.size()) {
    bool grewOnly = fresh.size() > rows_.size();
    for (std::size_t i = 0; grewOnly && i < rows_.size(); ++i) {
      grewOnly = rows_[i].cells == fresh[i].cells && rows_[i].checked == fresh[i].checked;
    }
    if (grewOnly) {
      // The usual fill: rows appended at the end show as they arrive.
      beginInsertRows({}, static_cast<int>(rows_.size()), static_cast<int>(fresh.size()) - 1);
      rows_ = std::move(fresh);
      endInsertRows();
    } else {
      beginResetModel();
      rows_ = std::move(fresh);
      endResetModel();
    }
    return;
  }
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    int first = -1;
    int last = -1;
    for (int c = 0; c < kStColumnCount; ++c) {
      if (rows_[r].cells[static_cast<std::size_t>(c)] != fresh[r].cells[static_cast<std::size_t>(c)]) {
        first = first < 0 ? c : first;
        last = c;
      }
    }
    if (rows_[r].checked != fresh[r].checked) {
      first = 0;
      last = last < 0 ? 0 : last;
    }
    if (first >= 0) {
      rows_[r] = std::move(fresh[r]);
      emit dataChanged(index(static_cast<int>(r), first), index(static_cast<int>(r), last));
    }
  }
}

int StListTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int StListTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kStColumnCount;
}

QVariant StListTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) {
    return {};
  }
  const StRow& row = rows_[static_cast<std::size_t>(index.row())];
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
    return QString::fromStdString(row.cells[static_cast<std::size_t>(index.column())]);
  }
  if (role == Qt::ForegroundRole) {
    // A-share convention: rising red, falling green.
    int column = index.column();
    int signColumn = (column == kColPrice || column == kColChange) ? kColChange
                     : column == kColFiveDayChange                 ? kColFiveDayChange
                                                                   : -1;
    if (signColumn < 0) {
      return {};
    }
    double value = LeadingNumber(row.cells[static_cast<std::size_t>(signColumn)]);
    if (value > 1e-7) {
      return QColor(Qt::red);
    }
    if (value < -1e-7) {
      return QColor(0, 150, 0);
    }
    return {};
  }
  if (role == Qt::CheckStateRole && index.column() == kColSequence) {
    return row.checked ? Qt::Checked : Qt::Unchecked;
  }
  return {};
}

bool StListTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || index.column() != kColSequence) {
    return false;
  }
  std::string code = CodeAt(index.row());
  if (code.empty()) {
    return false;
  }
  list_.SetCheckedByCode(code, value.toInt() == Qt::Checked);
  return true;
}

std::string StListTableModel::CodeAt(int row) const {
  return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(row)].Code()
                                                          : std::string();
}

int StListTableModel::RowOfCode(std::string_view code) const {
  for (std::size_t i = 0; !code.empty() && i < rows_.size(); ++i) {
    if (rows_[i].Code() == code) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

Qt::ItemFlags StListTableModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags base = QAbstractTableModel::flags(index);
  return index.column() == kColSequence ? base | Qt::ItemIsUserCheckable : base;
}

QVariant StListTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kStColumnCount) {
    std::string_view title = kStColumns[static_cast<std::size_t>(section)].title;
    return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
  }
  return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace kestrova::ui
