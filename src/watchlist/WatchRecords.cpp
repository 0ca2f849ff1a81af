#include "watchlist/WatchRecords.h"

#include <algorithm>

#include "common/TextHelpers.h"
#include "shell/Platform.h"
#include "shell/Shell.h"
#include "watchlist/WatchFormControls.h"

namespace kestrova {

using namespace watchform;

namespace {

constexpr std::string_view kRemarkChangedNote = "备注中的逗号和换行已改为全角逗号和空格（自选股文件以逗号分列）";

}  // namespace

std::string CleanRemark(std::string_view remark) {
  std::string text = ReplaceAll(std::string(remark), "\r\n", "\n");
  std::string kept;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!TrimCopy(line).empty()) {
      if (!kept.empty()) {
        kept += "\r\n";
      }
      kept += line;
    }
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  return TrimCopy(kept);
}

void WatchRecords::AddOrModifyWatch() {
  std::string code = TrimCopy(form_.Text(kCodeEdit));
  if (code.empty()) {
    services_.platform.ShowMessage("提示", "请输入有效信息后再操作！");
    return;
  }
  // The code goes into quote requests and the watch file: six digits only.
  if (!IsStockCode(code)) {
    form_.SetCaption(kStatusBar1, kCodeRefusedNote);
    return;
  }
  std::string remark = CleanRemark(form_.Text(kRemarkEdit));
  std::string name, price, change;
  if (std::optional<StRow> stock = stList_.RowByCode(code)) {
    name = stock->cells[kColName];
    price = stock->cells[kColPrice];
    change = stock->cells[kColChange];
  }
  std::string alert1 = form_.Text(kAlert1Edit);
  std::string alert2 = form_.Text(kAlert2Edit);
  std::string alert3 = form_.Text(kAlert3Edit);
  list_.EditRowByCode(
      code,
      [&](WatchList::RowEditor& row) {
        if (row.Cell(watch::kColSequence).empty()) {
          row.Write(watch::kColSequence, std::to_string(row.RowIndex() + 1));
        }
        row.Write(watch::kColCode, code);
        row.Write(watch::kColAlert1, alert1);
        row.Write(watch::kColAlert2, alert2);
        row.Write(watch::kColAlert3, alert3);
        row.Write(watch::kColRemark, remark);
        row.Write(watch::kColName, name);
        row.Write(watch::kColPrice, price);
        row.Write(watch::kColChange, change);
      },
      true);
  if (FileSafeCell(remark) != remark) {
    form_.SetCaption(kStatusBar1, kRemarkChangedNote);
  }
  if (hooks_.scrollToStock) {
    hooks_.scrollToStock(code);
  }
  SaveWatchFile();
  SortByMark();
}

bool WatchRecords::AddFromStList(const StRow& row) {
  if (!WindowOpen()) {
    services_.platform.ShowMessage("提示", "请先打开自选监控系统");
    return false;
  }
  form_.SetText(kCodeEdit, row.cells[kColCode]);
  form_.SetText(kAlert1Edit, "1");
  form_.SetText(kAlert2Edit, "1");
  form_.SetText(kAlert3Edit, "1");
  form_.SetText(kRemarkEdit,
                row.cells[kColHolderCount] + "  " + ReplacePairs(row.cells[kColStReasons], {{"**", ""}}));
  AddOrModifyWatch();
  return true;
}

void WatchRecords::SetMark(WatchList::RowId row, std::string_view mark) {
  if (!list_.EditRowById(row, [&](WatchList::RowEditor& editor) { editor.Write(watch::kColMark, mark); })) {
    return;
  }
  SortByMark();
  SaveWatchFile();
}

std::string WatchRecords::DeleteQuestion(WatchList::RowId row) const {
  return "确定要删除 【" + NameOf(row) + "】 吗？";
}

void WatchRecords::DeleteWatch(WatchList::RowId row) {
  if (!list_.RemoveById(row)) {
    return;
  }
  list_.Renumber();
  SaveWatchFile();
}

void WatchRecords::ClearAll() {
  list_.Clear();
  clearedSinceSave_.store(true);
}

void WatchRecords::HeaderClick(int column) {
  if (column < 0 || column >= watch::kColumnCount) {
    return;
  }
  SortKind kind = column == watch::kColMark || column == watch::kColRemark ? SortKind::Text : SortKind::Number;
  bool ascending = nextAscending_.load();
  nextAscending_.store(!ascending);
  list_.SortByColumn(column, kind, ascending);
  list_.Renumber();
}

void WatchRecords::SortByMark() {
  list_.SortByColumn(watch::kColMark, SortKind::Number, true);
  list_.Renumber();
}

void WatchRecords::RowClicked(WatchList::RowId id) {
  std::optional<WatchRow> row = list_.RowById(id);
  if (!row) {
    return;
  }
  const std::string code = row->Code();
  form_.SetText(kCodeEdit, row->Cell(watch::kColCode));
  form_.SetText(kAlert1Edit, row->Cell(watch::kColAlert1));
  form_.SetText(kAlert2Edit, row->Cell(watch::kColAlert2));
  form_.SetText(kAlert3Edit, row->Cell(watch::kColAlert3));
  form_.SetText(kRemarkEdit, row->Cell(watch::kColRemark));
  if (hooks_.showDailyChart) {
    hooks_.showDailyChart(code);
  }
}

void WatchRecords::ArrowKey(WatchList::RowId selected, bool down) {
  // One snapshot: the neighbour is read in the same order the selection was
  // found in, even while a round sorts the list.
  const std::vector<WatchRow> rows = list_.Snapshot();
  const auto at = std::find_if(rows.begin(), rows.end(), [selected](const WatchRow& row) { return row.id == selected; });
  const long long index = at == rows.end() ? -1 : at - rows.begin();
  const long long target = down ? index + 1 : index - 1;
  if (target < 0 || target >= static_cast<long long>(rows.size())) {
    return;
  }
  const std::string& code = rows[static_cast<std::size_t>(target)].Code();
  if (!code.empty() && hooks_.showDailyChart) {
    hooks_.showDailyChart(code);
  }
}

std::string WatchRecords::NameOf(WatchList::RowId id) const {
  std::optional<WatchRow> row = list_.RowById(id);
  return row ? row->Cell(watch::kColName) : std::string();
}

void WatchRecords::SaveWatchFile() {
  bool cleared = clearedSinceSave_.exchange(false);
  if (!file_.SaveWatchFile([this] { return list_.Snapshot(); }, cleared) && cleared) {
    clearedSinceSave_.store(true);  // the next save still keeps the old rows first
  }
}

void WatchRecords::LoadWatchFile() {
  list_.Replace(file_.LoadWatchFile());
  clearedSinceSave_.store(false);
}

}  // namespace kestrova
