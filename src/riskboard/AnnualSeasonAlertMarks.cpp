#include "riskboard/AnnualSeasonAlertMarks.h"

#include <nlohmann/json.hpp>

#include "common/AtomicFile.h"
#include "common/JsonMembers.h"
#include "common/TextHelpers.h"

namespace kestrova {

namespace {

void ReadKeys(const nlohmann::json& document, const char* key, std::set<std::string>& into) {
  auto found = document.find(key);
  if (found == document.end() || !found->is_array()) {
    return;
  }
  for (const nlohmann::json& item : *found) {
    if (item.is_string()) {
      into.insert(item.get<std::string>());
    }
  }
}

}  // namespace

std::filesystem::path AnnualSeasonAlertMarksPath(const std::filesystem::path& runDirectory) {
  return runDirectory / "data" / "annual-season-alerts.json";
}

AnnualSeasonAlertMarks LoadAnnualSeasonAlertMarks(const std::filesystem::path& file) {
  AnnualSeasonAlertMarks marks;
  std::optional<std::string> text = ReadWholeFile(file);
  if (!text) {
    return marks;
  }
  nlohmann::json document = nlohmann::json::parse(*text, nullptr, false);
  if (!document.is_object()) {
    return marks;
  }
  marks.period = StringMember(document, "period");
  if (auto verdicts = document.find("verdicts"); verdicts != document.end() && verdicts->is_object()) {
    for (const auto& [code, verdict] : verdicts->items()) {
      if (IsStockCode(code) && verdict.is_string()) {
        marks.verdicts[code] = verdict.get<std::string>();
      }
    }
  }
  ReadKeys(document, "eves", marks.eves);
  ReadKeys(document, "postponed", marks.postponed);
  ReadKeys(document, "may_miss", marks.mayMiss);
  return marks;
}

bool SaveAnnualSeasonAlertMarks(const std::filesystem::path& file, const AnnualSeasonAlertMarks& marks) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  nlohmann::json document = {{"period", marks.period},
                             {"verdicts", marks.verdicts},
                             {"eves", marks.eves},
                             {"postponed", marks.postponed},
                             {"may_miss", marks.mayMiss}};
  return WriteFileAtomically(file,
                             document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

}  // namespace kestrova
