// The watch file: any bytes load, and the rows loaded are written back into
// a file that loads the same rows.
#include <cstdint>
#include <string>

#include "common/Gbk.h"
#include "watchlist/WatchFile.h"
#include "FuzzCheck.h"

using namespace kestrova;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = GbkToUtf8(fuzz::BytesOf(data, size));
  std::vector<WatchRow> rows = ParseWatchFile(text);
  for (std::string_view lineEnd : {"\r\n", "\n"}) {
    std::vector<WatchRow> again = ParseWatchFile(WatchFileText(rows, lineEnd));
    FUZZ_CHECK(again.size() == rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      FUZZ_CHECK(again[i].cells == rows[i].cells);
    }
  }
  return 0;
}
