#pragma once
// The actions on window 6's records: add or modify, add from the ST list,
// marks, delete, clear, header sorting, row selection, and the watch file.
#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "shell/Form.h"
#include "shell/Services.h"
#include "stlist/StList.h"
#include "watchlist/WatchFile.h"
#include "watchlist/WatchList.h"

namespace kestrova {

class WatchRecords {
 public:
  struct Hooks {
    std::function<void(const std::string& code)> showDailyChart;  // the daily chart window, when it exists
    std::function<void(const std::string& code)> scrollToStock;    // the view shows the row
  };

  WatchRecords(Services& services, Form& watchForm, WatchList& list, WatchFile& file, const StList& stList)
      : services_(services), form_(watchForm), list_(list), file_(file), stList_(stList) {}

  Hooks& Connect() { return hooks_; }

  // Button "新增/修改": the row of the code box's stock is changed, or added.
  void AddOrModifyWatch();
  // "加入到自选" of the ST list's menu. False (and a message) when window 6
  // is not open; the view then brings the window to the front.
  bool AddFromStList(const StRow& row);

  // The row the user picked is named by its id: a file may hold one code
  // twice, and a round may sort the rows while a menu is open.
  //
  // The mark items ("" for "清除标记"), then the rows sorted by mark.
  void SetMark(WatchList::RowId row, std::string_view mark);
  // "删除": the question to ask first, and the removal once confirmed.
  static constexpr std::string_view kDeleteQuestionTitle = "关闭提示";
  std::string DeleteQuestion(WatchList::RowId row) const;
  void DeleteWatch(WatchList::RowId row);
  // "全部清空": every row, at once; the file keeps them until the next save.
  void ClearAll();

  // A column header was clicked: descending first, then alternating.
  void HeaderClick(int column);
  void ResetSortDirection() { nextAscending_ = false; }
  // By mark as numbers, ascending, then renumbered.
  void SortByMark();

  // A row was clicked: its code, alert prices and remark fill the boxes.
  void RowClicked(WatchList::RowId row);
  // Up or Down in the list: the daily chart shows the row the key moves to,
  // below or above the selected one (Down from no selection: the first row).
  void ArrowKey(WatchList::RowId selected, bool down);
  // The name a row's "定位" looks for in the main list.
  std::string NameOf(WatchList::RowId row) const;

  // The rows are read once the file's lock is held, so an older snapshot is
  // never written over a newer save.
  void SaveWatchFile();
  void LoadWatchFile();

  int RowCount() const { return list_.RowCount(); }

  // Whether window 6 is open (set by its life).
  void SetWindowOpen(bool open) { windowOpen_.store(open); }
  bool WindowOpen() const { return windowOpen_.load(); }

 private:
  Services& services_;
  Form& form_;
  WatchList& list_;
  WatchFile& file_;
  const StList& stList_;
  Hooks hooks_;
  std::atomic<bool> nextAscending_{false};
  std::atomic<bool> clearedSinceSave_{false};
  std::atomic<bool> windowOpen_{false};
};

// The remark as a row keeps it: blanks cut at both ends, blank lines removed;
// what is left of line breaks and commas is made file-safe by the list.
std::string CleanRemark(std::string_view remark);

}  // namespace kestrova
