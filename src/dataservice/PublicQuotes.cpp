#include "dataservice/PublicQuotes.h"

#include <nlohmann/json.hpp>

#include <array>

#include "common/JsonPath.h"
#include "common/TextHelpers.h"

namespace kestrova::dataservice {

namespace {

struct Item {
  const char* name;
  const char* field;
  double scale;  // volumes come in lots of 100 shares; the answer gives shares
};

constexpr std::array<Item, 36> kItems{{
    {"sell_5", "f31", 1},     {"sell_5_vol", "f32", 100}, {"sell_4", "f33", 1},     {"sell_4_vol", "f34", 100},
    {"sell_3", "f35", 1},     {"sell_3_vol", "f36", 100}, {"sell_2", "f37", 1},     {"sell_2_vol", "f38", 100},
    {"sell_1", "f39", 1},     {"sell_1_vol", "f40", 100}, {"buy_1", "f19", 1},      {"buy_1_vol", "f20", 100},
    {"buy_2", "f17", 1},      {"buy_2_vol", "f18", 100},  {"buy_3", "f15", 1},      {"buy_3_vol", "f16", 100},
    {"buy_4", "f13", 1},      {"buy_4_vol", "f14", 100},  {"buy_5", "f11", 1},      {"buy_5_vol", "f12", 100},
    {"最新", "f43", 1},       {"均价", "f71", 1},         {"涨幅", "f170", 1},      {"涨跌", "f169", 1},
    {"总手", "f47", 1},       {"金额", "f48", 1},         {"换手", "f168", 1},      {"量比", "f50", 1},
    {"最高", "f44", 1},       {"最低", "f45", 1},         {"今开", "f46", 1},       {"昨收", "f60", 1},
    {"涨停", "f51", 1},       {"跌停", "f52", 1},         {"外盘", "f49", 1},       {"内盘", "f161", 1},
}};

// More stocks than any set of watchlists holds; past it, stale entries go.
constexpr std::size_t kEntriesBeforePruning = 512;

}  // namespace

ServiceRequest QuoteSnapshotRequest(const Endpoints& endpoints, std::string_view stockCode) {
  std::string fields;
  for (const Item& item : kItems) {
    fields += (fields.empty() ? "" : "%2C") + std::string(item.field);
  }
  ServiceRequest r;
  r.operation = FetchOperation::RequestObject;
  r.request.url = endpoints.quoteBase + "/api/qt/stock/get?invt=2&fltt=2&fields=" + fields +
                  "&secid=" + QuoteSecId(stockCode) + "&ut=" + endpoints.quoteToken;
  r.request.headers = "Referer: " + endpoints.quotePageBase + "/";
  r.request.timeoutSeconds = 3;
  return r;
}

std::string BidAskBody(std::string_view snapshot) {
  std::optional<nlohmann::ordered_json> doc = ParseJsonText(snapshot);
  if (!doc || !doc->is_object()) {
    return {};
  }
  auto data = doc->find("data");
  if (data == doc->end() || !data->is_object()) {
    return {};
  }
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (const Item& item : kItems) {
    nlohmann::ordered_json value = nullptr;  // absent or "-"
    if (auto found = data->find(item.field); found != data->end() && found->is_number()) {
      value = found->get<double>() * item.scale;
    }
    items.push_back({{"item", item.name}, {"value", value}});
  }
  return items.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void PublicQuotes::PruneLocked(std::chrono::steady_clock::time_point now) {
  if (entries_.size() <= kEntriesBeforePruning) {
    return;
  }
  std::erase_if(entries_, [&](const auto& entry) {
    return !entry.second.fetching && now - entry.second.at >= freshFor_;
  });
}

std::string PublicQuotes::Answer(std::string_view symbol) {
  if (!IsStockCode(symbol)) {
    return {};
  }
  const std::string code(symbol);
  std::unique_lock lock(mutex_);
  while (true) {
    auto found = entries_.find(code);
    if (found == entries_.end()) {
      break;
    }
    const Entry& entry = found->second;
    if (entry.fetching) {
      // Another desktop asked a moment ago: its answer serves this one too.
      fetched_.wait(lock);
      continue;
    }
    if (entry.answered && std::chrono::steady_clock::now() - entry.at < freshFor_) {
      return entry.body;
    }
    break;
  }
  ServiceRequest request = QuoteSnapshotRequest(endpoints_, code);
  if (pacer_.IsBanned(PacedHostOf(request.request.url))) {
    // The banned host's slow queue would hold this answer past the desktop's
    // time-out and tie up the service's answering threads; the desktop has
    // its own way to the quote.
    return {};
  }
  entries_[code].fetching = true;
  lock.unlock();

  std::string body = BidAskBody(SuccessBody(pacer_.PacedSend(request)));

  lock.lock();
  auto now = std::chrono::steady_clock::now();
  entries_[code] = Entry{now, body, false, true};
  PruneLocked(now);
  lock.unlock();
  fetched_.notify_all();
  return body;
}

}  // namespace kestrova::dataservice
