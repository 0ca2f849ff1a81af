#include "dataservice/sources/PublicQuotes.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <iterator>

#include "common/EastMoneyRequests.h"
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
                  "&secid=" + UrlEncode(QuoteSecId(stockCode), true, true) + "&ut=" + endpoints.quoteToken;
  r.request.headers = BrowserHeaders(endpoints.quotePageBase + "/");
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

bool QuoteAdmission::Admit(const std::string& code, const QuoteAsker& asker, bool inUniverse,
                           std::chrono::steady_clock::time_point now, const std::string& day) {
  if (day != day_) {
    day_ = day;
    keyedCodes_.clear();
    clients_.clear();
  }
  if (inUniverse || keyedCodes_.contains(code)) {
    return true;
  }
  if (asker.keyed) {
    keyedCodes_.insert(code);
    return true;
  }
  if (!clients_.contains(asker.address) && clients_.size() >= kClientsKept) {
    return false;  // a crowd of strangers gets nothing new today
  }
  Client& client = clients_[asker.address];
  if (client.codes.contains(code)) {
    return true;
  }
  std::erase_if(client.admittedAt, [&](auto at) { return now - at >= std::chrono::minutes(1); });
  if (client.admittedAt.size() >= static_cast<std::size_t>(kNewCodesPerClientMinute)) {
    return false;
  }
  client.admittedAt.push_back(now);
  client.codes.insert(code);
  return true;
}

PublicQuotes::PublicQuotes(const Endpoints& endpoints, HostPacer& pacer, std::chrono::milliseconds freshFor,
                           UniverseCheck inUniverse, DayOf today)
    : endpoints_(endpoints),
      pacer_(pacer),
      freshFor_(freshFor),
      inUniverse_(std::move(inUniverse)),
      today_(std::move(today)) {}

PublicQuotes::~PublicQuotes() {
  Stop();
}

void PublicQuotes::Start() {
  std::lock_guard lock(mutex_);
  if (worker_.joinable()) {
    return;
  }
  stopping_ = false;
  worker_ = std::thread([this] { Work(); });
}

void PublicQuotes::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) {
    worker_.join();
  }
  std::vector<Answer> left;
  {
    std::lock_guard lock(mutex_);
    for (auto& [code, entry] : entries_) {
      std::ranges::move(entry.waiting, std::back_inserter(left));
      entry.waiting.clear();
    }
    queue_.clear();
  }
  for (const Answer& done : left) {
    done({});
  }
  idle_.notify_all();
}

void PublicQuotes::PruneLocked(std::chrono::steady_clock::time_point now) {
  if (entries_.size() <= kEntriesBeforePruning) {
    return;
  }
  std::erase_if(entries_, [&](const auto& entry) {
    return entry.second.waiting.empty() && now - entry.second.at >= freshFor_;
  });
}

void PublicQuotes::Ask(std::string_view symbol, const QuoteAsker& asker, Answer done) {
  if (!IsStockCode(symbol)) {
    return done({});
  }
  const std::string code(symbol);
  // Asked before the lock: the universe check reads the store.
  const bool inUniverse = inUniverse_ && inUniverse_(code);
  const std::string day = today_ ? today_() : std::string();
  std::unique_lock lock(mutex_);
  auto now = std::chrono::steady_clock::now();
  auto found = entries_.find(code);
  if (found != entries_.end()) {
    Entry& entry = found->second;
    if (!entry.waiting.empty()) {
      // Another desktop asked a moment ago: its answer serves this one too.
      entry.waiting.push_back(std::move(done));
      return;
    }
    if (entry.answered && now - entry.at < freshFor_) {
      std::string body = entry.body;
      lock.unlock();
      return done(body);
    }
  }
  bool refused = stopping_ || !worker_.joinable() || queue_.size() >= kMaxQueued ||
                 !admission_.Admit(code, asker, inUniverse, now, day) ||
                 // The banned host's slow queue would hold the answer past
                 // the desktop's time-out; the desktop has its own way.
                 pacer_.IsBanned(PacedHostOf(QuoteSnapshotRequest(endpoints_, code).request.url));
  if (refused) {
    lock.unlock();
    return done({});
  }
  entries_[code].waiting.push_back(std::move(done));
  queue_.push_back(code);
  wake_.notify_one();
}

void PublicQuotes::Work() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) {
      return;
    }
    std::string code = queue_.front();
    queue_.pop_front();
    fetching_ = true;
    lock.unlock();
    std::string body = BidAskBody(SuccessBody(
        pacer_.PacedSend(QuoteSnapshotRequest(endpoints_, code), [this] {
          std::lock_guard stopLock(mutex_);
          return !stopping_;
        })));
    lock.lock();
    auto now = std::chrono::steady_clock::now();
    Entry& entry = entries_[code];
    std::vector<Answer> waiting = std::move(entry.waiting);
    entry = Entry{now, body, true, {}};
    PruneLocked(now);
    fetching_ = false;
    lock.unlock();
    for (const Answer& done : waiting) {
      done(body);
    }
    lock.lock();
    if (queue_.empty()) {
      idle_.notify_all();
    }
  }
}

bool PublicQuotes::WaitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, timeout, [this] { return stopping_ || (queue_.empty() && !fetching_); });
}

}  // namespace kestrova::dataservice
