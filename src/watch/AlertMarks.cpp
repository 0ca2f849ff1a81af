#include "watch/AlertMarks.h"

#include <nlohmann/json.hpp>

#include "common/AtomicFile.h"

namespace kestrova {

std::filesystem::path AlertMarksPath(const std::filesystem::path& runDirectory) {
  return runDirectory / "data" / "watch-marks.json";
}

AlertMarks LoadAlertMarks(const std::filesystem::path& file, const std::string& today) {
  AlertMarks marks{today, {}, {}};
  std::optional<std::string> text = ReadWholeFile(file);
  if (!text) {
    return marks;
  }
  nlohmann::json document = nlohmann::json::parse(*text, nullptr, false);
  if (!document.is_object() || document.value("day", std::string()) != today) {
    return marks;
  }
  auto read = [&](const char* key, std::set<std::string>& into) {
    auto found = document.find(key);
    if (found == document.end() || !found->is_array()) {
      return;
    }
    for (const nlohmann::json& item : *found) {
      if (item.is_string()) {
        into.insert(item.get<std::string>());
      }
    }
  };
  read("watchlist", marks.watchCodes);
  read("court", marks.courtEntries);
  return marks;
}

bool SaveAlertMarks(const std::filesystem::path& file, const AlertMarks& marks) {
  nlohmann::json document = {{"day", marks.day}, {"watchlist", marks.watchCodes}, {"court", marks.courtEntries}};
  return WriteFileAtomically(file, document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

}  // namespace kestrova
