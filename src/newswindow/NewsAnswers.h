#pragma once
// Rows of window 4 read from East Money's answers: a stock's news list and a
// page of the market-wide announcement list.
#include <string>
#include <string_view>
#include <vector>

#include "common/MarketTime.h"
#include "newswindow/NewsRow.h"

namespace kestrova {

// The JSON inside a "callback(...)" wrapper, or the text itself when it has
// none: the news list answers as a script call.
std::string_view WithoutScriptCall(std::string_view body);

// The stock's news of today, in the service's order, up to the first item
// of another day (the list is newest first). A failed answer gives none.
std::vector<NewsRow> TodaysNewsRows(std::string_view body, const std::string& code, const std::string& name,
                                    MarketTime now);

// Whether a market-wide announcement is a risk warning or regulatory action
// worth a row: a new risk warning of a stock that is not ST yet, or a filing,
// investigation, warning or disciplinary letter.
bool IsRiskWarning(std::string_view title, std::string_view name);

// The page's risk warnings in the service's order. The stock of an element
// is its second code when it has two or more, else its first.
std::vector<NewsRow> RiskWarningRows(std::string_view body);

}  // namespace kestrova
