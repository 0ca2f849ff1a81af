#pragma once
// data/watch-status.json: how the monitors of kestrova-watch fare, rewritten
// whole after every round, so a desktop on the same run directory (which
// runs no monitor while the watcher holds the lock) can show it.
#include <filesystem>
#include <string>
#include <vector>

namespace kestrova {

struct MonitorRoundStatus {
  std::string monitor;    // "announcements", "watchlist", "court"
  std::string lastRound;  // "yyyy-MM-dd hh:mm:ss" Beijing time, "" before the first
  std::string outcome;    // "ok", or what went wrong
  std::string nextRound;  // "" when none is planned
};

std::filesystem::path WatchStatusPath(const std::filesystem::path& runDirectory);

// Replaces the file (temporary file, then rename). False when it could not.
bool WriteWatchStatus(const std::filesystem::path& file, const std::vector<MonitorRoundStatus>& monitors);
// The monitors of the file; none when it is missing or unreadable.
std::vector<MonitorRoundStatus> ReadWatchStatus(const std::filesystem::path& file);
// One line for a status bar: each monitor's last round time and outcome.
std::string WatchStatusSummary(const std::vector<MonitorRoundStatus>& monitors);

}  // namespace kestrova
