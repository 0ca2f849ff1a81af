#pragma once
// The public quotes of the desktops' watchlists. Asked on demand, answered by
// a worker of its own through the service's paced queue (no answering thread
// ever waits on the quote host): the codes every asker wants within a short
// window go out together in one batched request, a code whose askers have
// all given up is dropped before it is sent, and an answer is kept for a few
// seconds so desktops polling the same stock cause one request between them.
// Stocks of the ST board are answered from its latest read (every 30 s)
// without any request. Each stock's answer is a JSON array of
// {"item","value"} objects: the five ask and bid levels with their volumes
// (elements 0-19, null: the batched quote has no levels), then latest price
// (20), average price, change in per cent (22), change, volume, turnover in
// yuan (25), turnover rate, volume ratio, high, low, open, previous close,
// limit up, limit down, outer and inner volume; a value the source lacks is
// null.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/BatchQuotes.h"
#include "common/Endpoints.h"
#include "common/HostPacer.h"
#include "common/PacingClock.h"

namespace kestrova::dataservice {

// The answer of one stock built from its batched quote.
std::string BidAskBody(const BatchQuote& quote);

// Who asks for a public quote.
struct QuoteAsker {
  std::string address;    // the client's address
  bool keyed = false;     // the request carried the day's key: a desktop of this service
  bool loopback = false;  // this machine
};

// How many codes keyless askers may have fetched: one allowance shared by
// all of them, a sliding minute, so strangers on the network cannot turn
// the service into a free quote relay that spends the owner's standing with
// the quote host however many addresses they use.
class QuoteAllowance {
 public:
  explicit QuoteAllowance(int codesPerMinute) : perMinute_(codesPerMinute) {}
  // Takes `codes` from the allowance when that many are left; else takes
  // nothing and says no.
  bool Take(std::size_t codes, PacingClock::TimePoint now);

 private:
  int perMinute_;
  std::deque<PacingClock::TimePoint> taken_;  // one per code, within the last minute
};

struct PublicQuoteSettings {
  // How long a fetched quote answers every desktop that asks for the stock.
  std::chrono::milliseconds freshFor{std::chrono::seconds(3)};
  // How long one answers a keyless asker: strangers get no fresher quotes
  // than the board's.
  std::chrono::milliseconds keylessFreshFor{std::chrono::seconds(30)};
  // How long the worker gathers codes after the first one came, so that
  // desktops polling at about the same moment share one request.
  std::chrono::milliseconds gatherWindow{std::chrono::milliseconds(200)};
  // Codes fetched for keyless askers from other machines, in all, a minute.
  int keylessCodesPerMinute = 10;
};

class PublicQuotes {
 public:
  // The answers by code; a code without a quote is absent.
  using Bodies = std::map<std::string, std::string>;
  // TooMany: a keyless asker's codes would pass the shared allowance.
  enum class Outcome { Answered, TooMany };
  using Answer = std::function<void(Outcome, const Bodies&)>;
  // The stock's quote from the board's latest read when it is on the board
  // and that read is recent; none otherwise.
  using BoardQuoteOf = std::function<std::optional<BatchQuote>(const std::string& code)>;

  static constexpr std::size_t kMaxQueued = 400;  // codes waiting for the next batch
  static constexpr std::size_t kMaxCodesPerAsk = kPublicQuoteCodesPerAsk;

  // `pacer` is the queue the requests go through; `clock` times the gather
  // window and the askers' patience. Both must outlive this.
  PublicQuotes(const Endpoints& endpoints, HostPacer& pacer, PublicQuoteSettings settings, BoardQuoteOf fromBoard,
               PacingClock& clock);
  ~PublicQuotes();
  PublicQuotes(const PublicQuotes&) = delete;
  PublicQuotes& operator=(const PublicQuotes&) = delete;

  void Start();
  // Ends the worker; every waiting asker gets what it has.
  void Stop();

  // Answers `done` with the quotes of `codes` (what is no stock code is left
  // out): at once from the board read or the last few seconds, or once the
  // worker fetched the rest. The asker gives up `patience` after asking; a
  // code nobody waits for any more is not fetched. A code is answered
  // without a quote at once when the quote family is banned or the queue is
  // full. `done` runs once, on the calling thread or the worker.
  void Ask(const std::vector<std::string>& codes, const QuoteAsker& asker, std::chrono::milliseconds patience,
           Answer done);

  // Waits until no fetch is queued or running; false at the deadline.
  bool WaitIdle(std::chrono::milliseconds timeout);

 private:
  struct Pending {
    Bodies bodies;
    std::size_t left = 0;
    PacingClock::TimePoint givesUpAt;
    Answer done;
  };
  struct Entry {
    PacingClock::TimePoint at;
    std::string body;
    bool answered = false;
    bool queued = false;  // in the next batch, or in the one on the way
    std::vector<std::shared_ptr<Pending>> waiting;
  };
  void Work();
  // Drops the askers of `code` that gave up; whether any is left.
  bool AnyoneWaitsLocked(Entry& entry, PacingClock::TimePoint now);
  void FetchGroup(std::unique_lock<std::mutex>& lock, const std::vector<std::string>& group);
  void PruneLocked(PacingClock::TimePoint now);

  const Endpoints& endpoints_;
  HostPacer& pacer_;
  PublicQuoteSettings settings_;
  BoardQuoteOf fromBoard_;
  PacingClock& clock_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::map<std::string, Entry, std::less<>> entries_;
  std::vector<std::string> queue_;  // codes for the next batch, in the order asked
  bool fetching_ = false;
  bool stopping_ = false;
  QuoteAllowance allowance_;
  std::thread worker_;
};

}  // namespace kestrova::dataservice
