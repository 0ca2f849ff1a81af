#pragma once
// What the program reads from East Money's data-center and company-info
// answers, one reader per query: the text a label or a cell gets. No network
// here; an empty or unparsable answer reads as an answer with no rows.
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// The caption of the concept label: for each board in the order of the
// answer, three blanks, its name, its day's change and "%". Empty when the
// answer has no boards.
std::string CoreThemeCaption(std::string_view answer);

// Column 13 from the main indicators of the latest report:
// "（period）营收: x亿元|扣非净: y亿元|净利润: z亿元", amounts in units of 100
// million rounded to 3 decimals. None when the answer holds no report (no
// answer, no rows): zeros there would read as real figures.
std::optional<std::string> MainIndicatorText(std::string_view answer);

// Whether a forecast notice of this date counts for the configured year:
// notices of the two forecast seasons, January (the year-end forecasts) and
// July (the half-year ones), of that year.
bool ForecastNoticeCounts(std::string_view noticeDate, std::string_view forecastYear);

// Column 13 from the newest forecast notices (up to four, newest first):
// "date|content" of the chosen notice, or empty when none is chosen. Only the
// newest period counts (the notices of the newest notice's season: a
// January year-end forecast never hides a newer July half-year one); within
// it a profit forecast is chosen first, then a deducted revenue, a revenue,
// a loss.
std::string ForecastText(std::string_view answer, std::string_view forecastYear);

// The rank inside "[highlight]...[/highlight]" of data.rankInfo.title; 0 when
// absent or not a positive number.
long long PopularityRankOf(std::string_view answer);

}  // namespace kestrova
