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

// The length of the well-formed UTF-8 sequence `bytes` starts with, or 0:
// no overlong forms, no surrogates, nothing past U+10FFFF, as JSON writers
// and every other reader of the text require.
std::size_t WellFormedLength(std::string_view bytes) {
  auto at = [bytes](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  const unsigned char lead = at(0);
  if (lead < 0x80) {
    return 1;
  }
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : low;
    high = lead == 0xED ? 0x9F : high;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : low;
    high = lead == 0xF4 ? 0x8F : high;
  } else {
    return 0;
  }
  if (bytes.size() < length || at(1) < low || at(1) > high) {
    return 0;
  }
  for (std::size_t k = 2; k < length; ++k) {
    if ((at(k) & 0xC0) != 0x80) {
      return 0;
    }
  }
  return length;
}

// Well-formed sequences as they are, U+FFFD for every other byte.
std::string ReplaceIllFormed(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 8);
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t length = WellFormedLength(bytes.substr(i));
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(bytes.substr(i, length));
      i += length;
    }
  }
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
    return IsValidUtf8(bytes) ? std::string(bytes) : ReplaceIllFormed(bytes);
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
    const std::size_t length = WellFormedLength(bytes.substr(i));
    if (length == 0) {
      return false;
    }
    i += length;
  }
  return true;
}

std::size_t GbkByteLength(std::string_view utf8) {
  return Utf8ToGbk(utf8).size();
}

}  // namespace kestrova
