// The countdown alerts' marks file: any file reads into marks of six-digit
// codes with counts from 1 to 1000, and what is read is written and read
// back the same.
#include <cstdint>
#include <string>

#include "common/TextHelpers.h"
#include "riskboard/DelistAlertMarks.h"
#include "FuzzCheck.h"

using namespace kestrova;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path file = fuzz::FileWith(fuzz::BytesOf(data, size), "delist-alerts.json");
  const DelistAlertMarks marks = LoadDelistAlertMarks(file);
  for (const auto* kind : {&marks.face, &marks.value}) {
    for (const auto& [code, counts] : *kind) {
      FUZZ_CHECK(IsStockCode(code));
      for (int count : counts) {
        FUZZ_CHECK(count >= 1 && count <= 1000);
      }
    }
  }
  FUZZ_CHECK(SaveDelistAlertMarks(file, marks));
  FUZZ_CHECK(LoadDelistAlertMarks(file) == marks);
  return 0;
}
