#include "common/BatchQuotes.h"

#include "common/EastMoneyRequests.h"

#include <nlohmann/json.hpp>

#include <set>

#include "common/JsonMembers.h"
#include "common/TextHelpers.h"

namespace kestrova {

namespace {

std::optional<double> BatchNumber(const nlohmann::json& row, const char* key) {
  auto it = row.find(key);
  if (it == row.end() || !it->is_number()) {
    return std::nullopt;  // absent, null or "-"
  }
  return it->get<double>();
}

void KeepBatchRow(const nlohmann::json& row, std::map<std::string, BatchQuote>& quotes) {
  if (!row.is_object()) {
    return;
  }
  BatchQuote q;
  q.code = TextMember(row, "f12");
  if (!IsStockCode(q.code)) {
    return;
  }
  const std::string market = TextMember(row, "f13");
  if (!market.empty() && market + "." + q.code != QuoteSecId(q.code)) {
    return;  // another market's security of the same digits
  }
  q.name = TextMember(row, "f14");
  q.price = BatchNumber(row, "f2");
  q.changePercent = BatchNumber(row, "f3");
  q.change = BatchNumber(row, "f4");
  q.volumeLots = BatchNumber(row, "f5");
  q.amountYuan = BatchNumber(row, "f6");
  q.turnoverRate = BatchNumber(row, "f8");
  q.high = BatchNumber(row, "f15");
  q.low = BatchNumber(row, "f16");
  q.open = BatchNumber(row, "f17");
  q.previousClose = BatchNumber(row, "f18");
  std::string code = q.code;
  quotes.emplace(std::move(code), std::move(q));
}

}  // namespace

ServiceRequest BatchQuoteRequest(const Endpoints& endpoints, const std::vector<std::string>& codes) {
  std::string secids;
  for (const std::string& code : codes) {
    if (IsStockCode(code)) {
      secids += (secids.empty() ? "" : ",") + QuoteSecId(code);
    }
  }
  ServiceRequest r;
  r.operation = FetchOperation::RequestObject;
  r.request.url = endpoints.quoteBase + "/api/qt/ulist.np/get?fltt=2&invt=2&secids=" + secids +
                  "&fields=f2,f3,f4,f5,f6,f8,f12,f13,f14,f15,f16,f17,f18&ut=" + endpoints.quoteToken;
  r.request.headers = BrowserHeaders(endpoints.quotePageBase + "/");
  r.request.timeoutSeconds = 3;
  return r;
}

std::vector<std::vector<std::string>> BatchQuoteGroups(const std::vector<std::string>& codes) {
  std::vector<std::vector<std::string>> groups;
  std::set<std::string> seen;
  for (const std::string& code : codes) {
    if (!IsStockCode(code) || !seen.insert(code).second) {
      continue;
    }
    if (groups.empty() || groups.back().size() >= kBatchQuoteCodes) {
      groups.emplace_back();
    }
    groups.back().push_back(code);
  }
  return groups;
}

std::map<std::string, BatchQuote> ReadBatchQuotes(std::string_view body) {
  std::map<std::string, BatchQuote> quotes;
  nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
  if (!doc.is_object()) {
    return quotes;
  }
  auto data = doc.find("data");
  if (data == doc.end() || !data->is_object()) {
    return quotes;
  }
  auto diff = data->find("diff");
  if (diff == data->end() || !(diff->is_array() || diff->is_object())) {
    return quotes;
  }
  for (const auto& row : *diff) {
    KeepBatchRow(row, quotes);
  }
  return quotes;
}

}  // namespace kestrova
