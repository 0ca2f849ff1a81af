#include "common/CsvExport.h"

#include <array>
#include <cctype>
#include <utility>

#include "common/AtomicFile.h"

namespace kestrova {

namespace {

struct Unit {
  std::string_view text;
  std::size_t shift;  // decimal places the point moves right
};

// Longest first, so "万元" is not read as "元" after a number "…万".
constexpr std::array<Unit, 6> kUnits{{
    {"万元", 4}, {"亿元", 8}, {"万", 4}, {"亿", 8}, {"元", 0}, {"%", 0},
}};

bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return true;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

// "123" "." "45" moved `shift` places right: "1234500" for 4.
std::string ShiftedDecimal(std::string whole, std::string fraction, std::size_t shift) {
  if (fraction.size() < shift) {
    fraction.append(shift - fraction.size(), '0');
  }
  whole += fraction.substr(0, shift);
  fraction.erase(0, shift);
  std::size_t firstNonZero = whole.find_first_not_of('0');
  whole = firstNonZero == std::string::npos ? "0" : whole.substr(firstNonZero);
  return fraction.empty() ? whole : whole + "." + fraction;
}

bool NeedsQuotes(std::string_view field) {
  return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

bool RunsAsFormula(std::string_view text) {
  return !text.empty() && (text.front() == '=' || text.front() == '+' || text.front() == '-' || text.front() == '@');
}

std::string Quoted(std::string_view field) {
  if (!NeedsQuotes(field)) {
    return std::string(field);
  }
  std::string out = "\"";
  for (char c : field) {
    out += c;
    if (c == '"') {
      out += '"';
    }
  }
  out += '"';
  return out;
}

void AppendLine(std::string& out, const std::vector<std::string>& cells, std::size_t width) {
  for (std::size_t c = 0; c < width; ++c) {
    if (c > 0) {
      out += ',';
    }
    if (c < cells.size()) {
      out += CsvField(cells[c]);
    }
  }
  out += "\r\n";
}

}  // namespace

std::optional<std::string> PlainNumber(std::string_view shown) {
  std::string_view text = Trimmed(shown);
  std::size_t shift = 0;
  for (const Unit& unit : kUnits) {
    if (text.size() > unit.text.size() && text.ends_with(unit.text)) {
      text.remove_suffix(unit.text.size());
      shift = unit.shift;
      break;
    }
  }
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.empty() || !AllDigits(whole) || !AllDigits(fraction) ||
      (point != std::string_view::npos && fraction.empty())) {
    return std::nullopt;
  }
  std::string number = shift == 0 ? std::string(text) : ShiftedDecimal(std::string(whole), std::string(fraction), shift);
  if (negative) {
    number.insert(number.begin(), '-');
  }
  return number;
}

std::string CsvField(std::string_view shown) {
  if (std::optional<std::string> number = PlainNumber(shown)) {
    return *number;
  }
  // A spreadsheet reads a leading single quote as "this is text" and does
  // not show it; the cell then never runs as a formula.
  if (RunsAsFormula(shown)) {
    std::string inert = "'";
    inert += shown;
    return Quoted(inert);
  }
  return Quoted(shown);
}

std::string CsvDocument(const ShownTable& table) {
  std::string out = "\xEF\xBB\xBF";
  AppendLine(out, table.titles, table.titles.size());
  for (const std::vector<std::string>& row : table.rows) {
    AppendLine(out, row, table.titles.size());
  }
  return out;
}

bool WriteCsvFile(const std::filesystem::path& path, const ShownTable& table) {
  return WriteFileAtomically(path, CsvDocument(table));
}

}  // namespace kestrova
