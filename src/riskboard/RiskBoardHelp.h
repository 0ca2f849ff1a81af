#pragma once
// "风险榜说明": a page that explains the board, written into the run
// directory from the kinds' own rule texts so it always matches the board.
#include <filesystem>
#include <string>

namespace kestrova {

// The page as UTF-8 HTML.
std::string RiskBoardHelpHtml();
// Writes the page to help/riskboard.html under the run directory and returns
// its path; empty when it cannot be written.
std::filesystem::path WriteRiskBoardHelp(const std::filesystem::path& runDirectory);

}  // namespace kestrova
