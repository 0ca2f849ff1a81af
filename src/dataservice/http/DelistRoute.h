#pragma once
// The delisting countdowns on the service's HTTP server:
// "/api/delist_countdown.php?api_key=…" behind the daily key.
#include <string>
#include <vector>

#include "common/Clock.h"
#include "common/Endpoints.h"
#include "dataservice/store/DataStore.h"
#include "dataservice/http/HttpServer.h"

namespace kestrova::dataservice {

inline constexpr char kDelistCountdownPath[] = "/api/delist_countdown.php";

// {"day":…,"days":20,"face_floor":1,"data":[{"code","name","board","close",
// "value","value_floor","face_days","value_days"[,"unread"]}…]}, UTF-8: the
// stocks with a run of at least one day, the stocks whose runs could not be
// read ("unread": why, with their last known days), and the Beijing stocks
// below a floor today with null days (their rules differ). "" when nothing
// was counted yet.
std::string DelistCountdownBody(const std::vector<DelistRecord>& records, const std::string& countedDay,
                                const DelistSettings& settings);

void RouteDelistCountdowns(HttpServer& server, const Endpoints& endpoints, const Clock& clock, DataStore& store);

}  // namespace kestrova::dataservice
