#include "dataservice/sources/DelistMarketData.h"

#include <nlohmann/json.hpp>

#include <charconv>

#include "common/EastMoneyRequests.h"
#include "common/TextHelpers.h"
#include "common/WebFetch.h"
#include "dataservice/sources/AnnouncementSource.h"
#include "dataservice/sources/BoardListSource.h"

namespace kestrova::dataservice {

ServiceRequest MarketBoardRequest(const Endpoints& endpoints, int pageIndex) {
  ServiceRequest r;
  r.operation = FetchOperation::RequestObject;
  // 沪深京A股: Shenzhen main and ChiNext, Shanghai main and STAR, Beijing.
  r.request.url = endpoints.quoteBase + "/api/qt/clist/get?pn=" + std::to_string(pageIndex) +
                  "&pz=" + std::to_string(kBoardPageRows) + "&po=0&np=1&ut=" + endpoints.quoteToken +
                  "&fltt=2&invt=2&fid=f12"
                  "&fs=m:0%20t:6,m:0%20t:80,m:1%20t:2,m:1%20t:23,m:0%20t:81%20s:2048"
                  "&fields=f2,f12,f14,f18,f20,f124";
  r.request.headers = BrowserHeaders(endpoints.quotePageBase + "/center/gridlist.html");
  r.request.timeoutSeconds = 15;
  return r;
}

ServiceRequest DelistKlineRequest(const Endpoints& endpoints, std::string_view stockCode) {
  ServiceRequest r;
  r.operation = FetchOperation::RequestObject;
  r.request.url = endpoints.historyBase + "/api/qt/stock/kline/get?secid=" + UrlEncode(QuoteSecId(stockCode), true, true) +
                  "&ut=" + endpoints.quoteToken +
                  "&fields1=f1%2Cf2%2Cf3&fields2=f51%2Cf52%2Cf53&klt=101&fqt=0&end=20500101&lmt=" +
                  std::to_string(kDelistKlineDays);
  r.request.headers = BrowserHeaders(endpoints.quotePageBase + "/");
  r.request.timeoutSeconds = 15;
  return r;
}

std::vector<KlineClose> ReadKlineCloses(std::string_view body) {
  std::vector<KlineClose> days;
  nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
  if (!doc.is_object() || !doc.contains("data") || !doc["data"].is_object()) {
    return days;
  }
  const nlohmann::json& klines = doc["data"].value("klines", nlohmann::json());
  if (!klines.is_array()) {
    return days;
  }
  for (const nlohmann::json& line : klines) {
    if (!line.is_string()) {
      continue;
    }
    std::vector<std::string> parts = SplitNonEmpty(line.get<std::string>(), ",");
    if (parts.size() < 3 || parts[0].size() != 10) {
      continue;
    }
    double close = 0;
    const std::string& text = parts[2];
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), close);
    if (error != std::errc() || end != text.data() + text.size() || !(close > 0)) {
      continue;
    }
    days.push_back({parts[0], close});
  }
  return days;
}

std::string QuoteDay(long long unixSeconds) {
  using namespace std::chrono;
  MarketTime t = MarketTimeFromUtc(sys_time<milliseconds>(seconds(unixSeconds)));
  return BeijingDay(t);
}

}  // namespace kestrova::dataservice
