#pragma once
// The program's options.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/MarketTime.h"

namespace kestrova {

struct CommandLine {
  std::optional<std::filesystem::path> runDirectory;
  std::optional<MarketTime> clockStart;
  bool help = false;
  bool openRiskBoard = false;  // --risk-board: window 5 opens with the main window
  bool openAnnualSeason = false;  // --annual-season: the season's window opens with the main window
  bool openWatchlist = false;  // --watchlist: window 6 opens with the main window, monitoring
  bool openNewsWindow = false;  // --news-window: window 4 opens once the feed's seeding is done
  bool openResearch = false;   // --research: windows 2 and 3 open and show the first stock
  bool noDataService = false;  // --no-data-service: never run the data service inside
  bool checkSources = false;   // --check-sources: ask East Money's services once, report, end
  std::string error;  // set when an option is wrong
};

CommandLine ParseCommandLine(const std::vector<std::string>& arguments);
// "yyyy-MM-dd hh:mm:ss" exactly, a moment that exists; none otherwise.
std::optional<MarketTime> ParseClockStart(std::string_view text);
std::string CommandLineHelp();

}  // namespace kestrova
