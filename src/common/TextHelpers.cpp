#include "common/TextHelpers.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace kestrova {
namespace {

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string AsciiLowerCopy(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    c = AsciiLower(c);
  }
  return out;
}

int FindText(std::string_view text, std::string_view part, int start, bool ignoreCase) {
  if (text.empty() || part.empty()) {
    return -1;
  }
  std::size_t from = start < 1 ? 0 : static_cast<std::size_t>(start - 1);
  if (from >= text.size()) {
    return -1;
  }
  if (!ignoreCase) {
    std::size_t pos = text.find(part, from);
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos + 1);
  }
  auto it = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), part.begin(), part.end(),
                        [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
  return it == text.end() ? -1 : static_cast<int>(it - text.begin() + 1);
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  if (from.empty()) {
    return text;
  }
  std::size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
  return text;
}

std::string ReplacePairs(std::string text, std::initializer_list<std::pair<std::string_view, std::string_view>> pairs) {
  for (const auto& [from, to] : pairs) {
    text = ReplaceAll(std::move(text), from, to);
  }
  return text;
}

std::vector<std::string> SplitNonEmpty(std::string_view text, std::string_view separator) {
  std::vector<std::string> members;
  if (separator.empty()) {
    if (!text.empty()) {
      members.emplace_back(text);
    }
    return members;
  }
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t end = text.find(separator, begin);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    if (end > begin) {
      members.emplace_back(text.substr(begin, end - begin));
    }
    begin = end + separator.size();
  }
  return members;
}

std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) {
    if (!joined.empty()) {
      joined += "\r\n";
    }
    joined += line;
  }
  return joined;
}

bool IsWebAddress(std::string_view url) {
  auto startsWithNoCase = [&](std::string_view prefix) {
    return url.size() > prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), url.begin(), [](char a, char b) {
             return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
           });
  };
  if (!startsWithNoCase("http://") && !startsWithNoCase("https://")) {
    return false;
  }
  return std::none_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

bool IsStockCode(std::string_view code) {
  return code.size() == 6 && code.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string QuoteSecId(std::string_view stockCode) {
  // Beijing's 92… codes are quoted on market 0 with Shenzhen's; the B shares
  // are the exceptions to the first digit: Shanghai's 900… on 1, Shenzhen's
  // 200… on 0 (by the first digit alone a B share got another market's
  // security id, which names no stock).
  bool shenzhen = !stockCode.empty() && (stockCode[0] == '0' || stockCode[0] == '3' || stockCode[0] == '9');
  if (stockCode.starts_with("900")) {
    shenzhen = false;
  } else if (stockCode.starts_with("200")) {
    shenzhen = true;
  }
  return (shenzhen ? "0." : "1.") + std::string(stockCode);
}

std::string ShortestDecimal(double value) {
  if (!std::isfinite(value)) {
    return "0";
  }
  if (value == 0) {
    return "0";  // also for -0
  }
  // Plain decimals where people read them (as JavaScript prints numbers):
  // 12000000 stays "12000000"; only the very small and very large get an
  // exponent, "1e-7" and "1e21".
  double magnitude = std::fabs(value);
  bool plain = magnitude >= 1e-6 && magnitude < 1e21;
  char buffer[400];
  auto [end, ec] = plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                         : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string text(buffer, ec == std::errc() ? end : buffer);
  std::size_t e = text.find('e');
  if (e != std::string::npos) {
    std::size_t digits = e + 1;
    if (digits < text.size() && (text[digits] == '-' || text[digits] == '+')) {
      if (text[digits] == '+') {
        text.erase(digits, 1);
      } else {
        ++digits;
      }
    }
    while (digits + 1 < text.size() && text[digits] == '0') {
      text.erase(digits, 1);
    }
  }
  return text;
}

double LeadingNumber(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  const std::string_view trimmed = first == std::string_view::npos ? std::string_view() : text.substr(first);
  std::size_t i = 0;
  if (i < trimmed.size() && (trimmed[i] == '+' || trimmed[i] == '-')) {
    ++i;
  }
  bool digits = false;
  bool dot = false;
  bool exponent = false;
  for (; i < trimmed.size(); ++i) {
    char c = trimmed[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !dot && !exponent) {
      dot = true;
    } else if ((c == 'e' || c == 'E') && digits && !exponent && i + 1 < trimmed.size() &&
               (std::isdigit(static_cast<unsigned char>(trimmed[i + 1])) ||
                ((trimmed[i + 1] == '-' || trimmed[i + 1] == '+') && i + 2 < trimmed.size() &&
                 std::isdigit(static_cast<unsigned char>(trimmed[i + 2]))))) {
      exponent = true;
      ++i;
    } else {
      break;
    }
  }
  if (!digits) {
    return 0;
  }
  // from_chars reads the same digits as strtod, whatever the process locale
  // says a decimal point is, and takes no "+" of its own.
  const std::size_t start = trimmed[0] == '+' ? 1 : 0;
  double value = 0;
  const auto [end, ec] = std::from_chars(trimmed.data() + start, trimmed.data() + i, value);
  return ec == std::errc() && std::isfinite(value) ? value : 0;
}

double RoundTo(double value, int decimals) {
  double scale = std::pow(10.0, decimals);
  // A tiny nudge keeps 1.005 (stored as 1.00499...) rounding the way a reader
  // of the decimal text expects.
  double scaled = value * scale;
  double rounded = std::round(scaled + (scaled >= 0 ? 1e-9 : -1e-9));
  return rounded / scale;
}

std::string TrimCopy(std::string_view text) {
  const char* blanks = " \t\r\n";
  std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) {
    return {};
  }
  std::size_t last = text.find_last_not_of(blanks);
  return std::string(text.substr(first, last - first + 1));
}

std::string LowerHex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    hex += kHex[bytes[i] >> 4];
    hex += kHex[bytes[i] & 0xF];
  }
  return hex;
}

}  // namespace kestrova
