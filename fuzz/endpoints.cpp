// endpoints.ini as a user writes it: any bytes give endpoints, with ports
// that are ports.
#include <cstdint>
#include <string>

#include "common/Endpoints.h"
#include "FuzzCheck.h"

using namespace kestrova;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Endpoints endpoints = Endpoints::Load(fuzz::FileWith(fuzz::BytesOf(data, size), "endpoints.ini"));
  FUZZ_CHECK(endpoints.apiPort > 0 && endpoints.apiPort < 65536);
  FUZZ_CHECK(endpoints.displayPort > 0 && endpoints.displayPort < 65536);
  (void)endpoints.LineOneApiBase();
  (void)endpoints.LineOneDisplayBase();
  (void)HostOf(endpoints.quoteBase);
  (void)WithScheme(endpoints.dataCenterBase, "https");
  return 0;
}
