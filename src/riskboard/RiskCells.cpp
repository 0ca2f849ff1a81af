#include "riskboard/RiskCells.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/NumberRange.h"
#include "common/TextHelpers.h"

namespace kestrova {

namespace {

// The whole text as a number; none for text that is not one ("None", "-").
bool ParseNumber(std::string_view text, double& number) {
  std::string trimmed = TrimCopy(text);
  if (trimmed.empty()) {
    return false;
  }
  const char* begin = trimmed.data();
  const char* end = begin + trimmed.size();
  if (*begin == '+') {
    ++begin;
  }
  auto [stop, error] = std::from_chars(begin, end, number);
  return error == std::errc() && stop == end && std::isfinite(number);
}

std::string CellText(const RiskCellSpec& cell, const std::string& value) {
  switch (cell.form) {
    case CellForm::Text:
      return value;
    case CellForm::Number:
      return RiskNumberText(value, cell.divisor, cell.decimals, cell.unit);
    case CellForm::Date:
      return RiskDateText(value);
    case CellForm::None:
      break;
  }
  return {};
}

}  // namespace

std::string RiskNumberText(std::string_view value, double divisor, int decimals, std::string_view unit) {
  double number = 0;
  if (!ParseNumber(value, number) || divisor == 0) {
    return std::string(kMissingNumber);
  }
  return ShortestDecimal(RoundTo(number / divisor, decimals)) + std::string(unit);
}

std::string RiskDateText(std::string_view value) {
  return ReplaceAll(std::string(value), "00:00:00", "");
}

std::vector<RiskRow> RiskRows(int kind, const JsonPathDoc& answer) {
  std::vector<RiskRow> rows;
  if (kind < 1 || kind > kDataCenterKindCount) {
    return rows;
  }
  const std::size_t n = ClaimedCount(LeadingNumber(answer.ValueText("result.count")), answer.Count("result.data"));
  const RiskKind& k = RiskKindInfo(kind);
  rows.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::string prefix = "result.data[" + std::to_string(i) + "].";
    auto read = [&](std::string_view field) { return answer.ValueText(prefix + std::string(field)); };
    RiskRow row;
    row[0] = read("SECURITY_NAME_ABBR");
    for (std::size_t c = 0; c < k.cells.size(); ++c) {
      const RiskCellSpec& cell = k.cells[c];
      row[c + 1] = cell.form == CellForm::None ? std::string() : CellText(cell, read(cell.field));
    }
    row[5] = read("SECURITY_CODE");
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace kestrova
