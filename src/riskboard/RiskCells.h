#pragma once
// The risk board's cell texts: numbers with their unit, dates, and the rows
// of one data-center answer.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/JsonPath.h"
#include "riskboard/RiskKinds.h"

namespace kestrova {

using RiskRow = std::array<std::string, kRiskGridColumns>;

// What a cell shows when the service sent no number: "0亿" would tell an
// investor a figure nobody reported.
inline constexpr std::string_view kMissingNumber = "--";

// A value divided by `divisor`, rounded half away from zero to `decimals`
// and written as plain decimal text, then the unit: "-1.2346亿", "38%".
// An absent, null or non-numeric value gives "--".
std::string RiskNumberText(std::string_view value, double divisor, int decimals, std::string_view unit);
// The text with every "00:00:00" removed ("2024-05-10 00:00:00" becomes
// "2024-05-10 ").
std::string RiskDateText(std::string_view value);

// The grid rows of one answer for one kind: the stock's name in column 0,
// its code in column 5 and the kind's cells between. Never more rows than the
// answer holds, whatever its count says; none for a failed, empty or
// unparsable answer (the service sends "result": null for no rows).
std::vector<RiskRow> RiskRows(int kind, const JsonPathDoc& answer);

}  // namespace kestrova
