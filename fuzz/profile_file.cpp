// An INI file as users bring it: any bytes read, every line not set is
// written back byte for byte, and a value set reads back as set.
#include <cstdint>
#include <string>

#include "common/ProfileFile.h"
#include "FuzzCheck.h"

using namespace kestrova;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::BytesOf(data, size);
  ProfileFile file = ProfileFile::FromBytes(bytes);
  FUZZ_CHECK(file.ToBytes() == bytes);
  (void)file.Get("endpoints", "server_address");
  (void)file.Get("", "");
  file.Set("选择框", "checked", "1");
  FUZZ_CHECK(file.Get("选择框", "checked") == std::optional<std::string>("1"));
  ProfileFile again = ProfileFile::FromBytes(file.ToBytes());
  FUZZ_CHECK(again.Get("选择框", "checked") == std::optional<std::string>("1"));
  return 0;
}
