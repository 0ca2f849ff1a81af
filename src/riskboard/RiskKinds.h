#pragma once
// The fourteen risk kinds of the board: where each one's radio button sits,
// the rule it shows, the grid's titles and widths, and what each grid cell
// holds. Kinds are numbered 1 to 14 in the order of the radio buttons.
#include <array>
#include <optional>
#include <string_view>

namespace kestrova {

// 1 to 14 from the data center; 15 and 16 (the trading page) from the
// desktop's own data service, which counts the delisting days.
inline constexpr int kRiskKindCount = 16;
inline constexpr int kDataCenterKindCount = 14;
inline constexpr int kRiskGridColumns = 6;

// How an answer value becomes a cell's text.
enum class CellForm {
  None,    // the column stays empty
  Text,    // as read
  Number,  // divided, rounded, with its unit
  Date,    // with every "00:00:00" removed
};

struct RiskCellSpec {
  CellForm form = CellForm::None;
  std::string_view field;  // the answer's column name
  double divisor = 1;
  int decimals = 0;
  std::string_view unit;
};

struct RiskKind {
  int page;                    // tab page, 0 to 5
  std::string_view radio;      // the radio button's control name
  std::string_view caption;    // its caption
  std::string_view rule;       // shown in the rule label
  // Titles of grid columns 1 to 4 (0 is "股票名称", 5 "股票代码"); a column
  // titled "无" is hidden.
  std::array<std::string_view, 4> titles;
  // Widths of columns 0 to 5 in pixels; none leaves the grid's default width.
  std::array<std::optional<int>, kRiskGridColumns> widths;
  std::array<RiskCellSpec, 4> cells;  // columns 1 to 4
};

inline constexpr std::string_view kRiskNameTitle = "股票名称";
inline constexpr std::string_view kRiskCodeTitle = "股票代码";
inline constexpr std::string_view kRiskHiddenTitle = "无";

// Kind 1 to 14; any other number is a programming error.
const RiskKind& RiskKindInfo(int kind);
// The kind whose radio button has that name, or 0.
int RiskKindOfRadio(std::string_view radio);
// The kind a tab page loads when the user turns to it, or 0.
int RiskKindOfPage(int page);

}  // namespace kestrova
