#pragma once
// A strict reader of RFC 4180 text, to read back what the program writes:
// records end with CRLF (the last may lack it), a quoted field doubles its
// quotes and is followed only by a comma or the record's end, an unquoted
// field holds no quote, CR or LF. Anything else is not RFC 4180: none.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::test {

inline std::optional<std::vector<std::vector<std::string>>> ReadRfc4180(std::string_view text) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::size_t i = 0;
  while (i < text.size()) {
    std::string field;
    if (text[i] == '"') {
      ++i;
      for (;;) {
        if (i >= text.size()) {
          return std::nullopt;  // unterminated quote
        }
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += text[i++];
      }
    } else {
      while (i < text.size() && text[i] != ',' && text[i] != '\r') {
        if (text[i] == '"' || text[i] == '\n') {
          return std::nullopt;
        }
        field += text[i++];
      }
    }
    record.push_back(std::move(field));
    if (i == text.size()) {
      break;
    }
    if (text[i] == ',') {
      ++i;
      if (i == text.size()) {
        record.emplace_back();
      }
      continue;
    }
    if (text.substr(i, 2) != "\r\n") {
      return std::nullopt;
    }
    i += 2;
    records.push_back(std::move(record));
    record.clear();
  }
  if (!record.empty()) {
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace kestrova::test
