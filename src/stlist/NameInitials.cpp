#include "stlist/NameInitials.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kestrova {
namespace {

#include "stlist/PinyinInitialsTable.inc"

// Decodes one UTF-8 character at `i`, advancing it; U+FFFD for a bad byte.
char32_t NextCharacter(std::string_view text, std::size_t& i) {
  auto lead = static_cast<unsigned char>(text[i]);
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || i + length > text.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
  for (std::size_t k = 1; k < length; ++k) {
    c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  }
  i += length;
  return c;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Readings of place and company names that differ from a character's most
// common reading, which the general table holds: 长城 is "cc", not "zc".
// Longer words come first where they share a start.
struct NameReading {
  std::string_view word;
  std::string_view initials;
};
constexpr NameReading kNameReadings[] = {
    {"长", "c"},      // 长城, 长江, 长春, 长安: cháng in names
    {"藏", "z"},      // 西藏, 藏格: zàng
    {"银行", "yh"},   // háng
    {"重庆", "cq"},   // chóng
    {"厦门", "xm"},   // xià; 广厦 keeps shà
    {"厦工", "xg"},
    {"厦钨", "xw"},
    {"朝华", "zh"},   // zhāo
    {"东阿", "de"},   // ē
    {"阿胶", "ej"},
    {"番禺", "py"},   // pān
    {"乐清", "yq"},   // yuè
    {"单县", "sx"},   // shàn
};

const NameReading* ReadingAt(std::string_view text, std::size_t i) {
  for (const NameReading& reading : kNameReadings) {
    if (text.substr(i).starts_with(reading.word)) {
      return &reading;
    }
  }
  return nullptr;
}

}  // namespace

char PinyinInitial(char32_t c) {
  static const std::size_t blockSize = std::strlen(kInitialsBlock);
  if (c >= kInitialsFirst && c - kInitialsFirst < blockSize) {
    char letter = kInitialsBlock[c - kInitialsFirst];
    return letter == '.' ? 0 : letter;
  }
  auto found = std::lower_bound(std::begin(kInitialsOutside), std::end(kInitialsOutside), c,
                                [](const std::pair<char32_t, char>& entry, char32_t key) { return entry.first < key; });
  return found != std::end(kInitialsOutside) && found->first == c ? found->second : 0;
}

std::string NameInitials(std::string_view utf8Name) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8Name.size()) {
    if (const NameReading* reading = ReadingAt(utf8Name, i)) {
      out += reading->initials;
      i += reading->word.size();
      continue;
    }
    char32_t c = NextCharacter(utf8Name, i);
    if (c >= 0xFF01 && c <= 0xFF5E) {
      c -= 0xFEE0;  // full-width ASCII to half-width
    } else if (c == 0x3000) {
      c = ' ';
    }
    if (c < 0x80) {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    } else if (char letter = PinyinInitial(c)) {
      out += letter;
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

}  // namespace kestrova
