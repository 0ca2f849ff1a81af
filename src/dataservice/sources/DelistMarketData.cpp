#include "dataservice/sources/DelistMarketData.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/EastMoneyRequests.h"
#include "common/TextHelpers.h"
#include "common/WebFetch.h"
#include "dataservice/sources/AnnouncementSource.h"
#include "dataservice/sources/BoardListSource.h"

namespace kestrova::dataservice {

int DelistKlineDays(const DelistSettings& settings) {
  return std::max(30, settings.days + 10);
}

ServiceRequest MarketBoardRequest(const Endpoints& endpoints, int pageIndex) {
  ServiceRequest r;
  r.operation = FetchOperation::RequestObject;
  // 沪深京A股: Shenzhen main and ChiNext, Shanghai main and STAR, Beijing;
  // then 沪B (t:3) and 深B (t:7).
  r.request.url = endpoints.quoteBase + "/api/qt/clist/get?pn=" + std::to_string(pageIndex) +
                  "&pz=" + std::to_string(kBoardPageRows) + "&po=0&np=1&ut=" + endpoints.quoteToken +
                  "&fltt=2&invt=2&fid=f12"
                  "&fs=m:0%20t:6,m:0%20t:80,m:1%20t:2,m:1%20t:23,m:0%20t:81%20s:2048,m:1%20t:3,m:0%20t:7"
                  "&fields=f2,f12,f14,f18,f20,f124";
  r.request.headers = BrowserHeaders(endpoints.quotePageBase + "/center/gridlist.html");
  r.request.timeoutSeconds = 15;
  return r;
}

ServiceRequest DelistKlineRequest(const Endpoints& endpoints, std::string_view stockCode, int days) {
  ServiceRequest r;
  r.operation = FetchOperation::RequestObject;
  r.request.url = endpoints.historyBase + "/api/qt/stock/kline/get?secid=" + UrlEncode(QuoteSecId(stockCode), true, true) +
                  "&ut=" + endpoints.quoteToken +
                  "&fields1=f1%2Cf2%2Cf3&fields2=f51%2Cf52%2Cf53&klt=101&fqt=0&end=20500101&lmt=" +
                  std::to_string(days);
  r.request.headers = BrowserHeaders(endpoints.quotePageBase + "/");
  r.request.timeoutSeconds = 15;
  return r;
}

std::vector<KlineClose> ReadKlineCloses(std::string_view body, bool& read) {
  std::vector<KlineClose> days;
  read = false;
  nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
  if (!doc.is_object() || !doc.contains("data") || !doc["data"].is_object()) {
    return days;
  }
  const nlohmann::json& klines = doc["data"].value("klines", nlohmann::json());
  if (!klines.is_array()) {
    return days;
  }
  read = true;
  for (const nlohmann::json& line : klines) {
    if (!line.is_string()) {
      continue;
    }
    // Fields by position: an empty one must not move the close.
    const std::string& text0 = line.get_ref<const std::string&>();
    std::vector<std::string_view> parts;
    for (std::size_t from = 0;;) {
      std::size_t comma = text0.find(',', from);
      parts.push_back(std::string_view(text0).substr(from, comma == std::string::npos ? std::string::npos : comma - from));
      if (comma == std::string::npos || parts.size() == 3) {
        break;
      }
      from = comma + 1;
    }
    if (parts[0].size() != 10 || parts[0][4] != '-' || parts[0][7] != '-') {
      continue;
    }
    KlineClose day{std::string(parts[0]), std::nullopt};
    double close = 0;
    const std::string_view text = parts.size() >= 3 ? parts[2] : std::string_view();
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), close);
    if (!text.empty() && error == std::errc() && end == text.data() + text.size() && close > 0 &&
        std::isfinite(close)) {
      day.close = close;
    }
    if (!days.empty() && day.day <= days.back().day) {
      continue;  // out of order or repeated: the first one stands
    }
    days.push_back(std::move(day));
  }
  return days;
}

std::string QuoteDay(long long unixSeconds) {
  using namespace std::chrono;
  MarketTime t = MarketTimeFromUtc(sys_time<milliseconds>(seconds(unixSeconds)));
  return BeijingDay(t);
}

}  // namespace kestrova::dataservice
