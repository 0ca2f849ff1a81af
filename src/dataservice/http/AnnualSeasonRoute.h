#pragma once
// The annual-report season on the service's HTTP server:
// "/api/annual_season.php?api_key=…" behind the daily key.
#include <string>
#include <vector>

#include "common/Clock.h"
#include "common/Endpoints.h"
#include "dataservice/http/HttpServer.h"
#include "dataservice/sources/AnnualCases.h"
#include "dataservice/store/DataStore.h"

namespace kestrova::dataservice {

inline constexpr char kAnnualSeasonPath[] = "/api/annual_season.php";

// {"period":"2025-12-31","data":[{"code","name","category","first_appointed",
// "appointed","changes","published","postponed","may_miss","notice_date",
// "predict_type","net_profit","net_profit_deducted","total_profit",
// "revenue_deducted","revenue","net_assets","report","opinion","verdict","board",
// "reason","unknown_lines"}…]}, UTF-8, in the rows' order; figures are texts
// in 亿元 ("--" when not known). "" when the universe is empty.
std::string AnnualSeasonBody(const std::vector<AnnualSeasonRow>& rows, const std::string& period);

void RouteAnnualSeason(HttpServer& server, const Endpoints& endpoints, const Clock& clock, DataStore& store);

}  // namespace kestrova::dataservice
