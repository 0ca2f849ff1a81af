#include "dataservice/http/DelistRoute.h"

#include <nlohmann/json.hpp>

#include "rules/Boards.h"
#include "rules/TradingRuns.h"
#include "dataservice/http/ServiceAnswers.h"

namespace kestrova::dataservice {

using rules::Counted;
using rules::DelistBoard;
using rules::DelistBoardName;
using rules::DelistBoardOf;
using rules::RiseToFloorPercent;
using rules::ValueFloorYuan;

namespace {

nlohmann::json NumberOrNull(const std::optional<double>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json();
}

bool BelowAFloorToday(const DelistRecord& r, double valueFloor, const DelistSettings& settings) {
  return (r.close && *r.close > 0 && *r.close < settings.faceValueYuan) ||
         (r.valueYuan && *r.valueYuan > 0 && *r.valueYuan < valueFloor);
}

}  // namespace

std::string DelistCountdownBody(const std::vector<DelistRecord>& records, const std::string& countedDay,
                                const DelistSettings& settings) {
  if (countedDay.empty()) {
    return {};
  }
  nlohmann::json data = nlohmann::json::array();
  for (const DelistRecord& r : records) {
    const DelistBoard board = DelistBoardOf(r.code);
    const double valueFloor = ValueFloorYuan(board, settings);
    const bool counted = Counted(board);
    const bool unread = counted && r.needsRebuild;
    if (counted ? !unread && r.runs.faceDays <= 0 && r.runs.valueDays <= 0 : !BelowAFloorToday(r, valueFloor, settings)) {
      continue;
    }
    nlohmann::json row{{"code", r.code},
                    {"name", r.name},
                    {"board", DelistBoardName(board)},
                    {"close", NumberOrNull(r.close)},
                    {"value", NumberOrNull(r.valueYuan)},
                    {"value_floor", valueFloor},
                    {"face_days", counted ? nlohmann::json(r.runs.faceDays) : nlohmann::json()},
                    {"value_days", counted ? nlohmann::json(r.runs.valueDays) : nlohmann::json()}};
    if (unread) {
      // Not known this day: the last known counts go along, the desktop
      // shows "--" with the reason and keeps its alert marks.
      row["unread"] = r.unreadReason.empty() ? std::string("未能读取") : r.unreadReason;
    }
    data.push_back(std::move(row));
  }
  nlohmann::json doc{{"day", countedDay},
                     {"days", settings.days},
                     {"face_floor", settings.faceValueYuan},
                     {"data", std::move(data)}};
  return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void RouteDelistCountdowns(HttpServer& server, const Endpoints& endpoints, const Clock& clock, DataStore& store) {
  // A refused key and nothing counted yet give the empty answer, as the
  // lists do: the desktop keeps what it shows.
  server.Get(kDelistCountdownPath, [&endpoints, &clock, &store](const HttpRequest& request, HttpResponse& response) {
    if (!DailyKeyAccepted(endpoints, clock.Now(), request.Param("api_key"))) {
      return;
    }
    response.body = DelistCountdownBody(store.DelistRecords(), store.DelistCountedDay(), endpoints.delisting);
    if (!response.body.empty()) {
      response.type = "application/json; charset=utf-8";
    }
  });
}

}  // namespace kestrova::dataservice
