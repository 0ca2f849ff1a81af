#include "common/Gbk.h"

#include <iconv.h>

#include <algorithm>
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
      // Skip the offending UTF-8 character: its lead byte and the
      // continuation bytes that really follow it, no more.
      unsigned char lead = static_cast<unsigned char>(*inPtr);
      std::size_t expected = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      step = 1;
      while (step < expected && step < inLeft && (static_cast<unsigned char>(inPtr[step]) & 0xC0) == 0x80) {
        ++step;
      }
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
  // ASCII is the same in both, and sorting converts every key of a column.
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return std::string(utf8);
  }
  return Convert(utf8, "CP936", "UTF-8", "?", 0);
}

std::string DecodeToUtf8(std::string_view bytes, std::string_view charset) {
  std::string name;
  for (char c : charset) {
    name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  if (name == "UTF-8" || name == "UTF8") {
    // A page may say UTF-8 and still carry bad bytes: they become U+FFFD as
    // in any other charset, so the text inside stays UTF-8.
    return IsValidUtf8(bytes) ? std::string(bytes) : Convert(bytes, "UTF-8", "UTF-8", "\xEF\xBF\xBD", 1);
  }
  if (name.empty() || name == "GBK" || name == "GB2312" || name == "CP936" || name == "X-GBK") {
    return GbkToUtf8(bytes);
  }
  iconv_t probe = iconv_open("UTF-8", name.c_str());
  if (probe == reinterpret_cast<iconv_t>(-1)) {
    return GbkToUtf8(bytes);
  }
  iconv_close(probe);
  return Convert(bytes, "UTF-8", name.c_str(), "\xEF\xBF\xBD", 1);
}

bool IsValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > bytes.size()) {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) {
        return false;
      }
    }
    i += length;
  }
  return true;
}

std::size_t GbkByteLength(std::string_view utf8) {
  return Utf8ToGbk(utf8).size();
}

}  // namespace kestrova
