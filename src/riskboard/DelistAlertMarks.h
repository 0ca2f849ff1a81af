#pragma once
// Which countdown alerts have gone out, kept across runs so a restart does
// not send them again: per kind and stock, the counts of its current run
// that have alerted. A mark lives as long as the run it belongs to: once a
// stock's run is seen shorter than a marked count (the run broke), the mark
// goes, and a new run alerts again.
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace kestrova {

enum class DelistKind { Face, Value };

struct DelistAlertMarks {
  std::map<std::string, std::set<int>> face;   // code -> counts alerted
  std::map<std::string, std::set<int>> value;

  std::map<std::string, std::set<int>>& Of(DelistKind kind) { return kind == DelistKind::Face ? face : value; }
  bool operator==(const DelistAlertMarks&) const = default;
};

// data/delist-alerts.json under the run directory.
std::filesystem::path DelistAlertMarksPath(const std::filesystem::path& runDirectory);

// Empty marks when the file is missing or unreadable; entries that are not a
// six-digit code with whole counts are left out.
DelistAlertMarks LoadDelistAlertMarks(const std::filesystem::path& file);
// Written to a temporary file and renamed over the old one.
bool SaveDelistAlertMarks(const std::filesystem::path& file, const DelistAlertMarks& marks);

}  // namespace kestrova
