#pragma once
// A table as the user sees it, written as a CSV file a spreadsheet opens
// as it is: UTF-8 with a byte-order mark (so CJK text is read as UTF-8),
// RFC 4180 quoting and CRLF line ends. The views only collect what they
// show; every rule of the file is here, so the four lists that export write
// the same file.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

struct ShownTable {
  std::vector<std::string> titles;
  std::vector<std::vector<std::string>> rows;  // each as long as titles
};

// A shown cell that is a number, as plain number text: a leading "+" and a
// unit ("%", "元") are dropped, "万" and "亿" are multiplied out by moving
// the decimal point (exact, no rounding). None when the cell is not a number.
std::optional<std::string> PlainNumber(std::string_view shown);

// One field: a number as plain text; any other text that a spreadsheet
// would run as a formula (starting with "=", "+", "-" or "@") gets a leading
// single quote; quoted when it holds a comma, a quote or a line break.
std::string CsvField(std::string_view shown);

// The whole file: byte-order mark, the title line, one line per row.
std::string CsvDocument(const ShownTable& table);

// Written atomically; false when the file could not be written.
bool WriteCsvFile(const std::filesystem::path& path, const ShownTable& table);

}  // namespace kestrova
