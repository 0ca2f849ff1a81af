#include "dataservice/sources/PublicQuotes.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <iterator>

#include "common/TextHelpers.h"

namespace kestrova::dataservice {

namespace {

using QuoteMember = std::optional<double> BatchQuote::*;

struct QuoteItem {
  const char* name;
  QuoteMember member;  // none: the batched quote does not carry it
};

constexpr std::array<QuoteItem, 36> kQuoteItems{{
    {"sell_5", nullptr},     {"sell_5_vol", nullptr}, {"sell_4", nullptr},     {"sell_4_vol", nullptr},
    {"sell_3", nullptr},     {"sell_3_vol", nullptr}, {"sell_2", nullptr},     {"sell_2_vol", nullptr},
    {"sell_1", nullptr},     {"sell_1_vol", nullptr}, {"buy_1", nullptr},      {"buy_1_vol", nullptr},
    {"buy_2", nullptr},      {"buy_2_vol", nullptr},  {"buy_3", nullptr},      {"buy_3_vol", nullptr},
    {"buy_4", nullptr},      {"buy_4_vol", nullptr},  {"buy_5", nullptr},      {"buy_5_vol", nullptr},
    {"最新", &BatchQuote::price},
    {"均价", nullptr},
    {"涨幅", &BatchQuote::changePercent},
    {"涨跌", &BatchQuote::change},
    {"总手", &BatchQuote::volumeLots},
    {"金额", &BatchQuote::amountYuan},
    {"换手", &BatchQuote::turnoverRate},
    {"量比", nullptr},
    {"最高", &BatchQuote::high},
    {"最低", &BatchQuote::low},
    {"今开", &BatchQuote::open},
    {"昨收", &BatchQuote::previousClose},
    {"涨停", nullptr},       {"跌停", nullptr},       {"外盘", nullptr},       {"内盘", nullptr},
}};

// More stocks than any set of watchlists holds; past it, stale entries go.
constexpr std::size_t kEntriesBeforePruning = 512;

}  // namespace

std::string BidAskBody(const BatchQuote& quote) {
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (const QuoteItem& item : kQuoteItems) {
    nlohmann::ordered_json value = nullptr;  // not carried, or "-"
    if (item.member != nullptr && (quote.*item.member).has_value()) {
      value = *(quote.*item.member);
    }
    items.push_back({{"item", item.name}, {"value", value}});
  }
  return items.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool QuoteAllowance::Take(std::size_t codes, PacingClock::TimePoint now) {
  while (!taken_.empty() && now - taken_.front() >= std::chrono::minutes(1)) {
    taken_.pop_front();
  }
  if (taken_.size() + codes > static_cast<std::size_t>(std::max(perMinute_, 0))) {
    return false;
  }
  taken_.insert(taken_.end(), codes, now);
  return true;
}

PublicQuotes::PublicQuotes(const Endpoints& endpoints, HostPacer& pacer, PublicQuoteSettings settings,
                           BoardQuoteOf fromBoard, PacingClock& clock)
    : endpoints_(endpoints),
      pacer_(pacer),
      settings_(settings),
      fromBoard_(std::move(fromBoard)),
      clock_(clock),
      allowance_(settings.keylessCodesPerMinute) {}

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
  pacer_.Wake();  // a batch waiting in the queue leaves it
  if (worker_.joinable()) {
    worker_.join();
  }
  std::vector<std::shared_ptr<Pending>> left;
  {
    std::lock_guard lock(mutex_);
    for (auto& [code, entry] : entries_) {
      std::ranges::move(entry.waiting, std::back_inserter(left));
      entry.waiting.clear();
      entry.queued = false;
    }
    queue_.clear();
  }
  for (const std::shared_ptr<Pending>& pending : left) {
    if (pending->done) {
      Answer done = std::exchange(pending->done, nullptr);
      done(Outcome::Answered, pending->bodies);
    }
  }
  idle_.notify_all();
}

void PublicQuotes::PruneLocked(PacingClock::TimePoint now) {
  if (entries_.size() <= kEntriesBeforePruning) {
    return;
  }
  std::erase_if(entries_, [&](const auto& entry) {
    return !entry.second.queued && entry.second.waiting.empty() &&
           now - entry.second.at >= std::max(settings_.freshFor, settings_.keylessFreshFor);
  });
}

void PublicQuotes::Ask(const std::vector<std::string>& asked, const QuoteAsker& asker,
                       std::chrono::milliseconds patience, Answer done) {
  std::vector<std::string> codes;
  for (const std::string& code : asked) {
    if (codes.size() < kMaxCodesPerAsk && IsStockCode(code) &&
        std::find(codes.begin(), codes.end(), code) == codes.end()) {
      codes.push_back(code);
    }
  }
  auto pending = std::make_shared<Pending>();
  // The board is read before the lock: its lookup takes the board's own.
  std::vector<std::string> rest;
  for (const std::string& code : codes) {
    std::optional<BatchQuote> onBoard = fromBoard_ ? fromBoard_(code) : std::nullopt;
    if (onBoard) {
      if (onBoard->price) {
        pending->bodies[code] = BidAskBody(*onBoard);
      }
    } else {
      rest.push_back(code);
    }
  }
  const bool keyless = !asker.keyed && !asker.loopback;
  const std::chrono::milliseconds freshFor = keyless ? settings_.keylessFreshFor : settings_.freshFor;
  const bool banned = !rest.empty() && pacer_.IsBanned(PacedHostOf(endpoints_.quoteBase));

  std::unique_lock lock(mutex_);
  const PacingClock::TimePoint now = clock_.Now();
  std::vector<std::string> joining;
  std::vector<std::string> toFetch;
  for (const std::string& code : rest) {
    auto found = entries_.find(code);
    if (found != entries_.end() && found->second.queued) {
      joining.push_back(code);  // another asker's fetch serves this one too
    } else if (found != entries_.end() && found->second.answered && now - found->second.at < freshFor) {
      if (!found->second.body.empty()) {
        pending->bodies[code] = found->second.body;
      }
    } else {
      toFetch.push_back(code);
    }
  }
  if (banned || stopping_ || !worker_.joinable() || queue_.size() + toFetch.size() > kMaxQueued) {
    // Nothing goes out: the answer says so by leaving these codes out.
    toFetch.clear();
  }
  if (keyless && !toFetch.empty() && !allowance_.Take(toFetch.size(), now)) {
    lock.unlock();
    return done(Outcome::TooMany, {});
  }
  pending->left = joining.size() + toFetch.size();
  if (pending->left == 0) {
    lock.unlock();
    return done(Outcome::Answered, pending->bodies);
  }
  pending->givesUpAt = now + patience;
  pending->done = std::move(done);
  for (const std::string& code : joining) {
    entries_[code].waiting.push_back(pending);
  }
  for (const std::string& code : toFetch) {
    Entry& entry = entries_[code];
    entry.waiting.push_back(pending);
    entry.queued = true;
    queue_.push_back(code);
  }
  if (!toFetch.empty()) {
    wake_.notify_one();
  }
}

bool PublicQuotes::AnyoneWaitsLocked(Entry& entry, PacingClock::TimePoint now) {
  // An asker that gave up has had its answer (the server's deadline); it
  // needs nothing more.
  std::erase_if(entry.waiting, [now](const std::shared_ptr<Pending>& pending) { return now >= pending->givesUpAt; });
  return !entry.waiting.empty();
}

void PublicQuotes::Work() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) {
      return;
    }
    fetching_ = true;
    // Codes asked within the window go out together.
    const PacingClock::TimePoint gathered = clock_.Now() + settings_.gatherWindow;
    while (!stopping_ && clock_.Now() < gathered) {
      clock_.WaitUntil(lock, wake_, gathered);
    }
    if (stopping_) {
      return;
    }
    std::vector<std::string> codes = std::exchange(queue_, {});
    const PacingClock::TimePoint now = clock_.Now();
    std::erase_if(codes, [&](const std::string& code) {
      Entry& entry = entries_[code];
      if (AnyoneWaitsLocked(entry, now)) {
        return false;
      }
      entry.queued = false;  // nobody waits for it any more: not fetched
      return true;
    });
    for (const std::vector<std::string>& group : BatchQuoteGroups(codes)) {
      FetchGroup(lock, group);
      if (stopping_) {
        return;
      }
    }
    fetching_ = false;
    PruneLocked(clock_.Now());
    if (queue_.empty()) {
      idle_.notify_all();
    }
  }
}

void PublicQuotes::FetchGroup(std::unique_lock<std::mutex>& lock, const std::vector<std::string>& group) {
  lock.unlock();
  // Asked again when the request's turn comes: a batch nobody waits for any
  // more is dropped unsent.
  FetchResult result = pacer_.PacedSend(BatchQuoteRequest(endpoints_, group), [this, &group] {
    std::lock_guard wantedLock(mutex_);
    if (stopping_) {
      return false;
    }
    const PacingClock::TimePoint now = clock_.Now();
    return std::ranges::any_of(group, [&](const std::string& code) {
      auto found = entries_.find(code);
      return found != entries_.end() && AnyoneWaitsLocked(found->second, now);
    });
  });
  const std::string body = SuccessBody(result);
  std::map<std::string, BatchQuote> quotes = ReadBatchQuotes(body);
  lock.lock();
  const PacingClock::TimePoint now = clock_.Now();
  std::vector<std::shared_ptr<Pending>> complete;
  for (const std::string& code : group) {
    Entry& entry = entries_[code];
    auto quote = quotes.find(code);
    entry.body = quote != quotes.end() && quote->second.price ? BidAskBody(quote->second) : std::string();
    // Only an answer is kept: a failed request is tried again by the next asker.
    entry.answered = !body.empty();
    entry.at = now;
    entry.queued = false;
    for (std::shared_ptr<Pending>& pending : std::exchange(entry.waiting, {})) {
      if (!entry.body.empty()) {
        pending->bodies[code] = entry.body;
      }
      if (--pending->left == 0) {
        complete.push_back(std::move(pending));
      }
    }
  }
  lock.unlock();
  for (const std::shared_ptr<Pending>& pending : complete) {
    if (pending->done) {
      pending->done(Outcome::Answered, pending->bodies);
    }
  }
  lock.lock();
}

bool PublicQuotes::WaitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, timeout, [this] { return stopping_ || (queue_.empty() && !fetching_); });
}

}  // namespace kestrova::dataservice
