#include "lines/ProgramApiRequests.h"

namespace kestrova {

namespace {

ServiceRequest Get(FetchOperation operation, std::string url, int timeoutSeconds = 0) {
  ServiceRequest r;
  r.operation = operation;
  r.request.url = std::move(url);
  r.request.method = HttpMethod::Get;
  r.request.timeoutSeconds = timeoutSeconds;
  return r;
}

}  // namespace

ServiceRequest FullListRequest(const ServerLines& lines) {
  return Get(FetchOperation::RequestObject, lines.LineUrl(lines.Addresses().fullListUrl + lines.ApiKeyDaily()));
}

ServiceRequest StWebPriceRequest(const ServerLines& lines) {
  return Get(FetchOperation::RequestObject, lines.ApiBase() + "/api/stweb.php?api_key=" + lines.ApiKeyDaily());
}

ServiceRequest StAnnUpdateRequest(const ServerLines& lines) {
  ServiceRequest r =
      Get(FetchOperation::RequestObject, lines.ApiBase() + "/api/stannupdate.php?api_key=" + lines.ApiKeyDaily(), 5);
  r.request.headers = "Origin: " + lines.Addresses().makerSiteOrigin;
  return r;
}

ServiceRequest StAnnFeedRequest(const ServerLines& lines) {
  return Get(FetchOperation::RequestObject, lines.ApiBase() + "/api/stann.php", 5);
}

ServiceRequest StAnnSeedRequest(const ServerLines& lines) {
  return Get(FetchOperation::WinHttp, lines.ApiBase() + "/api/stann.php");
}

ServiceRequest AnnInterpretationRequest(const ServerLines& lines, std::string_view id, std::string_view cz,
                                        FetchOperation operation) {
  return Get(operation, lines.DisplayBase() + "/display_im.php?id=" + UrlEncode(id, true, true) + "&cz=" + UrlEncode(cz, true, true) +
                            "&api_key=" + lines.ApiKeyHourly());
}

ServiceRequest EventInterpretationRequest(const ServerLines& lines, std::string_view stockCode) {
  return Get(FetchOperation::WinHttp, lines.DisplayBase(1) + "/display.php?id=" + UrlEncode(stockCode, true, true) +
                                          "&cz=sj_jieshi&api_key=" + lines.ApiKeyHourly());
}

std::string AiInterpretationPageUrl(const ServerLines& lines, std::string_view stockCode, AiPageKind kind) {
  std::string url = lines.DisplayBase() + "/display.php?id=" + UrlEncode(stockCode, true, true);
  switch (kind) {
    case AiPageKind::Progress:
      return url + "&api_key=" + lines.ApiKeyHourly();
    case AiPageKind::Restructuring:
      return url + "&cz=cq&api_key=" + lines.ApiKeyHourly();
    case AiPageKind::Event:
      return url + "&cz=sj&api_key=" + lines.ApiKeyHourly();
    case AiPageKind::Business:
      return url + "&cz=zy&api_key=" + lines.ApiKeyHourly();
    case AiPageKind::Deep:
      // The deep analysis key is bound to the stock: it covers the code too.
      return url + "&cz=deep&api_key=" + lines.ApiKeyForItem(stockCode);
  }
  return url;
}

ServiceRequest DelistCountdownRequest(const ServerLines& lines) {
  return Get(FetchOperation::RequestObject, lines.ApiBase(1) + "/api/delist_countdown.php?api_key=" + lines.ApiKeyDaily(),
             10);
}

ServiceRequest AnnualSeasonRequest(const ServerLines& lines) {
  return Get(FetchOperation::RequestObject, lines.ApiBase(1) + "/api/annual_season.php?api_key=" + lines.ApiKeyDaily(),
             10);
}

ServiceRequest PublicBidAskRequest(const ServerLines& lines, std::string_view stockCode) {
  std::string base = WithScheme(lines.Addresses().publicDataBase, "http");
  std::string url = base + "/api/public/stock_bid_ask_em?symbol=" + UrlEncode(stockCode, true, true);
  // The service of line one fetches quotes of any stock for its own desktops
  // (those with the day's key); the key goes to no other host.
  if (base == lines.Addresses().LineOneApiBase()) {
    url += "&api_key=" + lines.ApiKeyDaily();
  }
  return Get(FetchOperation::RequestObject, url, 5);
}

ServiceRequest PublicQuotesRequest(const ServerLines& lines, const std::vector<std::string>& stockCodes) {
  std::string base = WithScheme(lines.Addresses().publicDataBase, "http");
  std::string symbols;
  for (const std::string& code : stockCodes) {
    symbols += (symbols.empty() ? "" : ",") + UrlEncode(code, true, true);
  }
  std::string url = base + "/api/public/stock_bid_ask_em?symbols=" + symbols;
  if (base == lines.Addresses().LineOneApiBase()) {
    url += "&api_key=" + lines.ApiKeyDaily();
  }
  return Get(FetchOperation::RequestObject, url, 5);
}

}  // namespace kestrova
