// The code-page edges: any bytes decode into valid UTF-8, and any UTF-8
// encodes and counts without a fault.
#include <cstdint>
#include <string>

#include "common/Gbk.h"
#include "FuzzCheck.h"

using namespace kestrova;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::BytesOf(data, size);
  const std::string utf8 = GbkToUtf8(bytes);
  FUZZ_CHECK(IsValidUtf8(utf8));
  for (std::string_view charset : {"utf-8", "gb2312", "big5", "no-such-charset"}) {
    FUZZ_CHECK(IsValidUtf8(DecodeToUtf8(bytes, charset)));
  }
  // Text the program holds is UTF-8: encoded, it decodes to itself where
  // every character has a GBK form, and counts as many bytes as it encodes to.
  const std::string gbk = Utf8ToGbk(utf8);
  FUZZ_CHECK(GbkByteLength(utf8) == gbk.size());
  (void)Utf8ToGbk(bytes);
  (void)GbkByteLength(bytes);
  return 0;
}
