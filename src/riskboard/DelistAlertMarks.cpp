#include "riskboard/DelistAlertMarks.h"

#include <nlohmann/json.hpp>

#include "common/AtomicFile.h"
#include "common/TextHelpers.h"

namespace kestrova {

namespace {

void ReadKind(const nlohmann::json& document, const char* key, std::map<std::string, std::set<int>>& into) {
  auto found = document.find(key);
  if (found == document.end() || !found->is_object()) {
    return;
  }
  for (const auto& [code, counts] : found->items()) {
    if (!IsStockCode(code) || !counts.is_array()) {
      continue;
    }
    for (const nlohmann::json& count : counts) {
      if (count.is_number_integer() && count.get<long long>() > 0 && count.get<long long>() <= 1000) {
        into[code].insert(count.get<int>());
      }
    }
  }
}

}  // namespace

std::filesystem::path DelistAlertMarksPath(const std::filesystem::path& runDirectory) {
  return runDirectory / "data" / "delist-alerts.json";
}

DelistAlertMarks LoadDelistAlertMarks(const std::filesystem::path& file) {
  DelistAlertMarks marks;
  std::optional<std::string> text = ReadWholeFile(file);
  if (!text) {
    return marks;
  }
  nlohmann::json document = nlohmann::json::parse(*text, nullptr, false);
  if (document.is_object()) {
    ReadKind(document, "face", marks.face);
    ReadKind(document, "value", marks.value);
  }
  return marks;
}

bool SaveDelistAlertMarks(const std::filesystem::path& file, const DelistAlertMarks& marks) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  nlohmann::json document = {{"face", marks.face}, {"value", marks.value}};
  return WriteFileAtomically(file, document.dump(2) + "\n");
}

}  // namespace kestrova
