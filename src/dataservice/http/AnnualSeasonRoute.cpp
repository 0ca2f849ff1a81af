#include "dataservice/http/AnnualSeasonRoute.h"

#include <nlohmann/json.hpp>

#include "dataservice/http/ServiceAnswers.h"
#include "dataservice/sources/AnnouncementSource.h"
#include "dataservice/sources/AnnualReportAnswers.h"

namespace kestrova::dataservice {

std::string AnnualSeasonBody(const std::vector<AnnualSeasonRow>& rows, const std::string& period) {
  if (rows.empty()) {
    return {};
  }
  nlohmann::json data = nlohmann::json::array();
  for (const AnnualSeasonRow& r : rows) {
    const rules::AnnualCase& c = r.input;
    data.push_back({{"code", r.code},
                    {"name", r.name},
                    {"category", r.category},
                    {"first_appointed", r.appointment.firstAppointed},
                    {"appointed", r.appointment.appointed},
                    {"changes", r.appointment.changes},
                    {"published", r.appointment.published},
                    {"postponed", r.verdict.postponed},
                    {"may_miss", r.verdict.mayMissDeadline},
                    {"notice_date", r.forecastNotice},
                    {"predict_type", r.predictType},
                    {"net_profit", rules::YiText(c.netProfit)},
                    {"net_profit_deducted", rules::YiText(c.netProfitDeducted)},
                    {"total_profit", rules::YiText(c.totalProfit)},
                    {"revenue_deducted", rules::YiText(c.revenueDeducted)},
                    {"revenue", rules::YiText(c.revenue)},
                    {"net_assets", rules::YiText(c.netAssets)},
                    {"report", r.report},
                    {"opinion", r.opinion},
                    {"verdict", r.verdict.text},
                    {"board", r.verdict.board},
                    {"reason", r.verdict.reason},
                    {"unknown_lines", r.verdict.unknownLines}});
  }
  nlohmann::json doc{{"period", period}, {"data", std::move(data)}};
  return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void RouteAnnualSeason(HttpServer& server, const Endpoints& endpoints, const Clock& clock, DataStore& store) {
  // A refused key and an empty universe give the empty answer, as the lists
  // do: the desktop keeps what it shows.
  server.Get(kAnnualSeasonPath, [&endpoints, &clock, &store](const HttpRequest& request, HttpResponse& response) {
    const MarketTime now = clock.Now();
    if (!DailyKeyAccepted(endpoints, now, request.Param("api_key"))) {
      return;
    }
    response.body = AnnualSeasonBody(AnnualSeasonRows(store, now),
                                     AnnualPeriod(rules::AwaitedReportYear(BeijingDay(now))));
    if (!response.body.empty()) {
      response.type = "application/json; charset=utf-8";
    }
  });
}

}  // namespace kestrova::dataservice
