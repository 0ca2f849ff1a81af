#pragma once
// Which annual-season alerts have gone out, and the verdict last seen of
// each followed stock, kept across runs so a restart (of the desktop or of
// kestrova-watch, which share the run directory) sends nothing twice and a
// verdict is compared with the one seen before the restart. The marks
// belong to one period: a new season starts with none.
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace kestrova {

struct AnnualSeasonAlertMarks {
  std::string period;                          // "2025-12-31"
  std::map<std::string, std::string> verdicts;  // code -> the verdict last seen ("" for none)
  std::set<std::string> eves;                  // "code@date": the evening before that appointed date
  std::set<std::string> postponed;             // "code@date": the postponement to that date
  std::set<std::string> mayMiss;               // codes: 可能无法按期披露

  bool operator==(const AnnualSeasonAlertMarks&) const = default;
};

// data/annual-season-alerts.json under the run directory.
std::filesystem::path AnnualSeasonAlertMarksPath(const std::filesystem::path& runDirectory);

// Empty marks when the file is missing or unreadable; a verdict of a code
// that is not six digits is left out.
AnnualSeasonAlertMarks LoadAnnualSeasonAlertMarks(const std::filesystem::path& file);
// Written to a temporary file and renamed over the old one.
bool SaveAnnualSeasonAlertMarks(const std::filesystem::path& file, const AnnualSeasonAlertMarks& marks);

}  // namespace kestrova
