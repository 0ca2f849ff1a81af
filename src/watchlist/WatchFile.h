#pragma once
// The watch file Data/data.pr, in the form the Windows version reads and
// writes: GBK text, CRLF after every line (LF when the file it was loaded
// from had LF: what the file had is written back), a title line of the 11 column
// titles, then one line per row with its cells joined by ",". Saves replace
// the file whole (temporary file, then rename) and are serialised, since the
// window and the polling worker both save.
#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "watchlist/WatchList.h"

namespace kestrova {

class Shell;

// The list as the file holds it (UTF-8; converted to GBK when written).
std::string WatchFileText(const std::vector<WatchRow>& rows, std::string_view lineEnd = "\r\n");
// The rows of a file's text, lines ended by CRLF or LF alike: the first line
// is skipped whatever it holds; parts beyond the last column are dropped,
// missing ones are empty.
std::vector<WatchRow> ParseWatchFile(std::string_view text);

class WatchFile {
 public:
  // Where the file is kept under the run directory.
  static std::filesystem::path PathIn(const std::filesystem::path& runDirectory);
  static std::filesystem::path BackupPathIn(const std::filesystem::path& runDirectory);

  WatchFile(std::filesystem::path runDirectory, Shell& shell);

  // Writes the rows; a failed write is said in the log. When the rows are
  // none, or the list was cleared whole since the last save, the old file is
  // first kept as data.pr.bak (when it held any row), so one click on
  // "全部清空" never loses the list.
  bool SaveWatchFile(const std::vector<WatchRow>& rows, bool clearedSinceLastSave);
  // The same with the rows taken by `snapshot` once the save's lock is held:
  // two saves racing (the window's and a round's) then write in the order of
  // their snapshots, the newest last.
  bool SaveWatchFile(const std::function<std::vector<WatchRow>()>& snapshot, bool clearedSinceLastSave);
  // The rows of the file; none when it is missing or unreadable.
  std::vector<WatchRow> LoadWatchFile() const;

 private:
  bool SaveLocked(const std::vector<WatchRow>& rows, bool clearedSinceLastSave);
  void KeepBackupOfRows();

  std::filesystem::path path_;
  std::filesystem::path backupPath_;
  Shell& shell_;
  std::mutex saveMutex_;
  mutable std::atomic<bool> lfOnly_{false};  // the loaded file's lines ended with LF
};

}  // namespace kestrova
