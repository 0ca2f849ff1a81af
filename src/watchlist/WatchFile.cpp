#include "watchlist/WatchFile.h"

#include <system_error>

#include "common/AtomicFile.h"
#include "common/Gbk.h"
#include "shell/Shell.h"

namespace kestrova {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::string JoinCells(const std::array<std::string, watch::kColumnCount>& cells) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) {
      line += ',';
    }
    line += cells[i];
  }
  return line;
}

WatchRow RowOfLine(std::string_view line) {
  WatchRow row;
  std::size_t column = 0;
  std::size_t start = 0;
  while (column < row.cells.size()) {
    std::size_t comma = line.find(',', start);
    row.cells[column++] = std::string(line.substr(start, comma == std::string_view::npos ? line.npos : comma - start));
    if (comma == std::string_view::npos) {
      break;
    }
    start = comma + 1;
  }
  return row;
}

}  // namespace

std::string WatchFileText(const std::vector<WatchRow>& rows, std::string_view lineEnd) {
  std::array<std::string, watch::kColumnCount> titles;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    titles[i] = std::string(watch::kColumns[i].title);
  }
  std::string text = JoinCells(titles);
  text += lineEnd;
  for (const WatchRow& row : rows) {
    text += JoinCells(row.cells);
    text += lineEnd;
  }
  return text;
}

std::vector<WatchRow> ParseWatchFile(std::string_view text) {
  std::vector<WatchRow> rows;
  std::size_t start = 0;
  bool first = true;
  while (start < text.size()) {
    // A file written by another editor may end its lines with LF alone: read
    // alike, or the list would load empty and the next save lose it.
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    if (!first) {
      rows.push_back(RowOfLine(line));
    }
    first = false;
    if (end == std::string_view::npos) {
      break;
    }
    start = end + 1;
  }
  return rows;
}

std::filesystem::path WatchFile::PathIn(const std::filesystem::path& runDirectory) {
  return runDirectory / "Data" / "data.pr";
}

std::filesystem::path WatchFile::BackupPathIn(const std::filesystem::path& runDirectory) {
  return runDirectory / "Data" / "data.pr.bak";
}

WatchFile::WatchFile(std::filesystem::path runDirectory, Shell& shell)
    : path_(PathIn(runDirectory)), backupPath_(BackupPathIn(runDirectory)), shell_(shell) {}

bool WatchFile::SaveWatchFile(const std::vector<WatchRow>& rows, bool clearedSinceLastSave) {
  std::lock_guard lock(saveMutex_);
  return SaveLocked(rows, clearedSinceLastSave);
}

bool WatchFile::SaveWatchFile(const std::function<std::vector<WatchRow>()>& snapshot, bool clearedSinceLastSave) {
  std::lock_guard lock(saveMutex_);
  return SaveLocked(snapshot(), clearedSinceLastSave);
}

bool WatchFile::SaveLocked(const std::vector<WatchRow>& rows, bool clearedSinceLastSave) {
  std::error_code ignored;
  std::filesystem::create_directories(path_.parent_path(), ignored);
  if (rows.empty() || clearedSinceLastSave) {
    KeepBackupOfRows();
  }
  if (WriteFileAtomically(path_, Utf8ToGbk(WatchFileText(rows, lfOnly_.load() ? "\n" : kLineEnd)))) {
    return true;
  }
  shell_.AppendLog("自选股列表保存失败，未能写入 " + path_.string());
  return false;
}

void WatchFile::KeepBackupOfRows() {
  std::optional<std::string> old = ReadWholeFile(path_);
  if (!old || ParseWatchFile(*old).empty()) {
    return;  // nothing worth keeping; an older backup stays
  }
  if (!WriteFileAtomically(backupPath_, *old)) {
    shell_.AppendLog("自选股列表的备份未能写入 " + backupPath_.string());
  }
}

std::vector<WatchRow> WatchFile::LoadWatchFile() const {
  std::optional<std::string> bytes = ReadWholeFile(path_);
  if (!bytes) {
    return {};
  }
  const std::size_t firstEnd = bytes->find('\n');
  lfOnly_.store(firstEnd != std::string::npos && (firstEnd == 0 || (*bytes)[firstEnd - 1] != '\r'));
  return ParseWatchFile(GbkToUtf8(*bytes));
}

}  // namespace kestrova
