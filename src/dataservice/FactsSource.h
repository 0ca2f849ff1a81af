#pragma once
// The company facts of the universe from the data center and the
// popularity query, once per facts day: each stock's parts are asked one
// request at a time through the service's paced queue and stored as they
// come, so a round can stop anywhere and go on later (after a restart too)
// with what is still missing. A part whose request fails keeps its stored
// value and is asked again later that day; a host the pacer counts as banned,
// or a run of failures, pauses the round.
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "common/Clock.h"
#include "common/Endpoints.h"
#include "common/HostPacer.h"
#include "dataservice/CompanyFacts.h"
#include "dataservice/DataStore.h"

namespace kestrova::dataservice {

struct FactsSettings {
  // A facts day begins at this time of day (Beijing), after the close, when
  // the day's reports and holder figures are in.
  std::chrono::minutes dayStartsAt{16 * 60};
  // A stock whose request failed is asked again after this.
  std::chrono::milliseconds retryAfter{std::chrono::minutes(30)};
  // The round rests this long after a host counted as banned or a run of
  // failures.
  std::chrono::milliseconds restAfterTrouble{std::chrono::minutes(30)};
  // Requests failing in a row that make the round rest.
  int failuresToRest = 6;
};

// The facts day `now` belongs to, "yyyy-MM-dd": the date from the day's
// start time on, the day before until then.
std::string FactsDay(MarketTime now, std::chrono::minutes dayStartsAt);

class FactsSource {
 public:
  using Logger = std::function<void(const std::string&)>;

  FactsSource(const Endpoints& endpoints, HostPacer& pacer, DataStore& store, const Clock& clock,
              FactsSettings settings, Logger log)
      : endpoints_(endpoints), pacer_(pacer), store_(store), clock_(clock), settings_(settings), log_(std::move(log)) {}

  struct RoundResult {
    int stocksAsked = 0;   // stocks with at least one request this round
    int stocksFailed = 0;  // of those, stocks with a part still missing
    int requests = 0;
    bool rested = false;   // the round stopped early to rest
  };
  // Asks the missing parts of every stock that is due, in code order, on the
  // calling thread; returns at once when nothing is due or the round rests.
  // One round at a time.
  RoundResult RunRound();

  // Stocks of the universe whose facts of the current facts day are all in.
  int DoneCount() const;

 private:
  // Asks one stock's missing parts; false when the round must stop (rest or
  // shutdown).
  bool FetchStock(const std::string& code, const std::string& day, unsigned have, RoundResult& round);
  void Rest(const std::string& why);
  void Log(const std::string& line) const;

  const Endpoints& endpoints_;
  HostPacer& pacer_;
  DataStore& store_;
  const Clock& clock_;
  FactsSettings settings_;
  Logger log_;

  std::mutex roundMutex_;
  std::map<std::string, MarketTime> failedAt_;
  std::optional<MarketTime> restUntil_;
  int failuresInRow_ = 0;
};

}  // namespace kestrova::dataservice
