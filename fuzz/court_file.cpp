// The restructuring watch list's file: any bytes load into entries that are
// neither empty nor hold the separator.
#include <cstdint>
#include <string>

#include "court/CourtWatchList.h"
#include "FuzzCheck.h"

using namespace kestrova;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const std::string& entry : ReadCourtFile(fuzz::FileWith(fuzz::BytesOf(data, size), "pccz.pr"))) {
    FUZZ_CHECK(!entry.empty());
    FUZZ_CHECK(entry.find(',') == std::string::npos);
  }
  return 0;
}
