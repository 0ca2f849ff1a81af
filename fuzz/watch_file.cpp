// The watch file: any bytes load, and the rows loaded are written back into
// a file that loads the same rows.
#include <algorithm>
#include <cstdint>
#include <string>

#include "common/Gbk.h"
#include "watchlist/WatchFile.h"
#include "FuzzCheck.h"

using namespace kestrova;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = GbkToUtf8(fuzz::BytesOf(data, size));
  std::vector<WatchRow> rows = ParseWatchFile(text);
  // Written with CRLF, as the Windows version writes it, the rows load back
  // the same. With LF (kept for files that had it) too, unless a cell holds
  // a CR: a CR before the LF reads as part of the line end then.
  const bool cellHoldsCr = std::any_of(rows.begin(), rows.end(), [](const WatchRow& row) {
    return std::any_of(row.cells.begin(), row.cells.end(),
                       [](const std::string& cell) { return cell.find('\r') != std::string::npos; });
  });
  for (std::string_view lineEnd : {"\r\n", "\n"}) {
    if (lineEnd == "\n" && cellHoldsCr) {
      continue;
    }
    std::vector<WatchRow> again = ParseWatchFile(WatchFileText(rows, lineEnd));
    FUZZ_CHECK(again.size() == rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      FUZZ_CHECK(again[i].cells == rows[i].cells);
    }
  }
  return 0;
}
