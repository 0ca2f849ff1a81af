#include "dataservice/sources/DelistCompanyData.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "common/EastMoneyRequests.h"
#include "common/JsonMembers.h"
#include "common/TextHelpers.h"
#include "dataservice/sources/DelistMarketData.h"

namespace kestrova::dataservice {

namespace {

constexpr char kCompanyDataPath[] = "/securities/api/data/v1/get";

// "(SECURITY_CODE in ("900942","200002"))", each code encoded: a code from
// an answer must not end the filter's query value.
std::string CodeFilter(const std::vector<std::string>& codes) {
  std::string list;
  for (const std::string& code : codes) {
    list += (list.empty() ? "%22" : "%2C%22") + UrlEncode(code, true, true) + "%22";
  }
  return "(SECURITY_CODE%20in%20(" + list + "))";
}

ServiceRequest DataCenterGet(const Endpoints& endpoints, std::string query) {
  ServiceRequest r;
  r.operation = FetchOperation::RequestObject;
  r.request.url = endpoints.dataCenterBase + kCompanyDataPath + "?" + std::move(query) + "&source=HSF10&client=PC";
  r.request.headers = BrowserHeaders(endpoints.f10PageBase + "/");
  r.request.timeoutSeconds = 15;
  return r;
}

// The rows of a data-center answer; `read` false when it is not one. "No
// rows" (result null, code 9201) is an answer with no rows.
const nlohmann::json* Rows(const nlohmann::json& doc, bool& read, int* pages = nullptr) {
  read = false;
  if (!doc.is_object()) {
    return nullptr;
  }
  auto result = doc.find("result");
  if (result == doc.end() || result->is_null()) {
    auto code = doc.find("code");
    read = code != doc.end() && code->is_number_integer() && code->get<long long>() == 9201;
    return nullptr;
  }
  if (!result->is_object()) {
    return nullptr;
  }
  auto data = result->find("data");
  if (data == result->end() || !data->is_array()) {
    return nullptr;
  }
  read = true;
  if (pages) {
    auto p = result->find("pages");
    *pages = p != result->end() && p->is_number_integer() ? static_cast<int>(std::clamp<long long>(p->get<long long>(), 0, 1000)) : 1;
  }
  return &*data;
}

bool IsACode(std::string_view code) {
  return IsStockCode(code) && !code.starts_with("900") && !code.starts_with("200");
}

}  // namespace

ServiceRequest BShareCompanyRequest(const Endpoints& endpoints, const std::vector<std::string>& bCodes) {
  return DataCenterGet(endpoints, "reportName=RPT_F10_BASIC_ORGINFO&columns=SECURITY_CODE%2CSTR_CODEA%2CSTR_CODEB"
                                  "&filter=" + CodeFilter(bCodes) + "&pageNumber=1&pageSize=" +
                                      std::to_string(std::max<std::size_t>(bCodes.size(), 1)));
}

std::map<std::string, std::string> ReadBShareCompanies(std::string_view body, bool& read) {
  std::map<std::string, std::string> companies;
  nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
  const nlohmann::json* rows = Rows(doc, read);
  if (rows == nullptr) {
    return companies;
  }
  for (const nlohmann::json& row : *rows) {
    if (!row.is_object()) {
      continue;
    }
    const std::string b = StringMember(row, "SECURITY_CODE");
    // "000002" or, in some rows, "000002.SZ"; a placeholder such as
    // "A04021.SZ" is no code.
    std::string a = StringMember(row, "STR_CODEA");
    a = a.substr(0, a.find('.'));
    if (IsStockCode(b) && IsACode(a)) {
      companies[b] = a;
    }
  }
  return companies;
}

ServiceRequest ShareHistoryRequest(const Endpoints& endpoints, const std::vector<std::string>& codes, int page) {
  return DataCenterGet(endpoints, "reportName=RPT_F10_EH_EQUITY"
                                  "&columns=SECURITY_CODE%2CEND_DATE%2CTOTAL_SHARES%2CLISTED_A_SHARES%2CB_FREE_SHARE"
                                  "&filter=" + CodeFilter(codes) + "&pageNumber=" + std::to_string(page) +
                                      "&pageSize=" + std::to_string(kShareHistoryPageRows) +
                                      "&sortTypes=1%2C-1&sortColumns=SECURITY_CODE%2CEND_DATE");
}

ShareHistoryPage ReadShareHistory(std::string_view body, ShareHistory& into) {
  ShareHistoryPage page;
  nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
  const nlohmann::json* rows = Rows(doc, page.read, &page.pages);
  if (rows == nullptr) {
    return page;
  }
  for (const nlohmann::json& row : *rows) {
    if (!row.is_object()) {
      continue;
    }
    const std::string code = StringMember(row, "SECURITY_CODE");
    const std::string date = StringMember(row, "END_DATE").substr(0, 10);
    const std::optional<double> total = NumberMember(row, "TOTAL_SHARES");
    if (!IsStockCode(code) || date.size() != 10 || !total || !(*total > 0)) {
      continue;
    }
    const double b = NumberMember(row, "B_FREE_SHARE").value_or(0);
    into[code].push_back({date, *total, b > 0 && b <= *total ? b : 0});
  }
  for (auto& [code, history] : into) {
    std::stable_sort(history.begin(), history.end(),
                     [](const ShareCount& x, const ShareCount& y) { return x.from > y.from; });
  }
  return page;
}

std::optional<ShareCount> SharesOn(const std::vector<ShareCount>& history, std::string_view day) {
  for (const ShareCount& count : history) {  // newest first
    if (count.from <= day) {
      return count;
    }
  }
  return std::nullopt;
}

int RateKlineDays(const DelistSettings& settings) {
  return DelistKlineDays(settings) + 20;
}

ServiceRequest RateKlineRequest(const Endpoints& endpoints, bool shanghaiB, int days) {
  ServiceRequest r;
  r.operation = FetchOperation::RequestObject;
  // Market 120 is the central parity: USDCNYC, HKDCNYC.
  r.request.url = endpoints.historyBase + "/api/qt/stock/kline/get?secid=" +
                  std::string(shanghaiB ? "120.USDCNYC" : "120.HKDCNYC") + "&ut=" + endpoints.quoteToken +
                  "&fields1=f1%2Cf2%2Cf3&fields2=f51%2Cf52%2Cf53&klt=101&fqt=0&end=20500101&lmt=" +
                  std::to_string(days);
  r.request.headers = BrowserHeaders(endpoints.quotePageBase + "/");
  r.request.timeoutSeconds = 15;
  return r;
}

}  // namespace kestrova::dataservice
