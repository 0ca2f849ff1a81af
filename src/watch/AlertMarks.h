#pragma once
// What has alerted today, kept across runs: the desktop forgets its alerted
// marks when it ends, but a watcher started again by its service manager, or
// run round by round from cron with --once, must not send the same price or
// court alert again. Marks of an earlier day are dropped, so a stock or a
// company that moves again tomorrow alerts again.
#include <filesystem>
#include <set>
#include <string>

namespace kestrova {

struct AlertMarks {
  std::string day;                   // "yyyy-MM-dd", Beijing time
  std::set<std::string> watchCodes;  // watchlist rows that alerted
  std::set<std::string> courtEntries;  // court entries that alerted

  bool operator==(const AlertMarks&) const = default;
};

std::filesystem::path AlertMarksPath(const std::filesystem::path& runDirectory);

// The marks of `today`; empty ones when the file is missing, unreadable or
// from another day.
AlertMarks LoadAlertMarks(const std::filesystem::path& file, const std::string& today);
bool SaveAlertMarks(const std::filesystem::path& file, const AlertMarks& marks);

}  // namespace kestrova
