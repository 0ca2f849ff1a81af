// The day K-lines the countdowns rebuild from: any answer reads into days
// in order, each a date with a positive close or none (a line without a
// price), or into nothing when it is no K-line answer.
#include <cmath>
#include <cstdint>
#include <string>

#include "dataservice/sources/DelistMarketData.h"
#include "FuzzCheck.h"

using namespace kestrova;
using namespace kestrova::dataservice;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bool read = false;
  const std::vector<KlineClose> days = ReadKlineCloses(fuzz::BytesOf(data, size), read);
  FUZZ_CHECK(read || days.empty());
  for (std::size_t i = 0; i < days.size(); ++i) {
    FUZZ_CHECK(days[i].day.size() == 10);
    FUZZ_CHECK(!days[i].close || (*days[i].close > 0 && std::isfinite(*days[i].close)));
    FUZZ_CHECK(i == 0 || days[i - 1].day < days[i].day);
  }
  return 0;
}
