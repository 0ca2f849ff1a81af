#include "shell/WatchStatusFile.h"

#include <nlohmann/json.hpp>

#include "common/AtomicFile.h"

namespace kestrova {

namespace {

std::string MonitorLabel(const std::string& monitor) {
  if (monitor == "announcements") {
    return "公告";
  }
  if (monitor == "watchlist") {
    return "自选";
  }
  if (monitor == "court") {
    return "重整";
  }
  return monitor;
}

}  // namespace

std::filesystem::path WatchStatusPath(const std::filesystem::path& runDirectory) {
  return runDirectory / "data" / "watch-status.json";
}

bool WriteWatchStatus(const std::filesystem::path& file, const std::vector<MonitorRoundStatus>& monitors) {
  nlohmann::json list = nlohmann::json::array();
  for (const MonitorRoundStatus& m : monitors) {
    list.push_back({{"monitor", m.monitor}, {"last_round", m.lastRound}, {"outcome", m.outcome}, {"next_round", m.nextRound}});
  }
  nlohmann::json document = {{"monitors", list}};
  return WriteFileAtomically(file, document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

std::vector<MonitorRoundStatus> ReadWatchStatus(const std::filesystem::path& file) {
  std::vector<MonitorRoundStatus> monitors;
  std::optional<std::string> text = ReadWholeFile(file);
  if (!text) {
    return monitors;
  }
  nlohmann::json document = nlohmann::json::parse(*text, nullptr, false);
  if (!document.is_object() || !document.contains("monitors") || !document["monitors"].is_array()) {
    return monitors;
  }
  auto textOf = [](const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
  };
  for (const nlohmann::json& m : document["monitors"]) {
    if (m.is_object()) {
      monitors.push_back({textOf(m, "monitor"), textOf(m, "last_round"), textOf(m, "outcome"), textOf(m, "next_round")});
    }
  }
  return monitors;
}

std::string WatchStatusSummary(const std::vector<MonitorRoundStatus>& monitors) {
  std::string summary = "后台监控：";
  bool first = true;
  for (const MonitorRoundStatus& m : monitors) {
    if (!first) {
      summary += "；";
    }
    first = false;
    std::string when = m.lastRound.empty() ? std::string("尚未运行") : m.lastRound;
    summary += MonitorLabel(m.monitor) + " " + when + " " + (m.outcome == "ok" ? std::string("正常") : m.outcome);
  }
  if (first) {
    summary += "尚无状态";
  }
  return summary;
}

}  // namespace kestrova
