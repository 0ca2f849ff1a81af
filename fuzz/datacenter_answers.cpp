// The data-center and company-info answers of the research queries: any
// answer gives a text or none, never a fault.
#include <cstdint>
#include <string>

#include "research/DataCenterAnswers.h"
#include "FuzzCheck.h"

using namespace kestrova;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view answer = fuzz::BytesOf(data, size);
  (void)CoreThemeCaption(answer);
  (void)MainIndicatorText(answer);
  (void)ForecastText(answer, "2024");
  FUZZ_CHECK(PopularityRankOf(answer) >= 0);
  // The answer's first line doubles as a notice date.
  (void)ForecastNoticeCounts(answer.substr(0, answer.find('\n')), "2024");
  return 0;
}
