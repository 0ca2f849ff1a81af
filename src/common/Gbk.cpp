#include "common/Gbk.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace kestrova {
namespace {

// One conversion with a replacement for every byte sequence iconv refuses.
// "CP936" is the Windows code page; glibc knows it as an alias of GBK with
// the euro sign at 0x80.
std::string Convert(std::string_view in, const char* to, const char* from, std::string_view replacement,
                    std::size_t badInputStep) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    return std::string(in);
  }
  std::string out;
  out.reserve(in.size() * 3 / 2 + 8);
  std::vector<char> buffer(4096);
  char* inPtr = const_cast<char*>(in.data());
  std::size_t inLeft = in.size();
  while (inLeft > 0) {
    char* outPtr = buffer.data();
    std::size_t outLeft = buffer.size();
    std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(buffer.data(), buffer.size() - outLeft);
    if (rc != static_cast<std::size_t>(-1)) {
      continue;
    }
    if (errno == E2BIG) {
      continue;
    }
    // EILSEQ (invalid or unencodable) or EINVAL (cut short at the end): put a
    // replacement for the offending sequence and carry on after it.
    out.append(replacement);
    std::size_t step = badInputStep;
    if (errno == EILSEQ && badInputStep == 0) {
      // Skip one whole UTF-8 character that GBK cannot hold.
      unsigned char lead = static_cast<unsigned char>(*inPtr);
      step = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    }
    if (step == 0 || step > inLeft) {
      step = errno == EINVAL ? inLeft : 1;
    }
    inPtr += step;
    inLeft -= step;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
  return Convert(gbk, "UTF-8", "CP936", "\xEF\xBF\xBD", 1);
}

std::string Utf8ToGbk(std::string_view utf8) {
  return Convert(utf8, "CP936", "UTF-8", "?", 0);
}

std::size_t GbkByteLength(std::string_view utf8) {
  return Utf8ToGbk(utf8).size();
}

}  // namespace kestrova
