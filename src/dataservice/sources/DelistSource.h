#pragma once
// The delisting countdowns of the whole market, counted once a trading day
// after the close: every page of the A- and B-share boards through the paced
// queue, each company's runs advanced by its day, and kept in the store. The
// first time, after a gap of trading days the service did not see, or for a
// company whose runs are not known, the runs are rebuilt from its day
// K-lines (the rule's days and ten more), with each day's share count from
// the share-capital history, only for the companies near a floor (any other
// is above both floors today, so its runs are 0 whatever came before).
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <vector>
#include <string>
#include <thread>

#include "common/Clock.h"
#include "common/DelistSettings.h"
#include "common/Endpoints.h"
#include "common/HostPacer.h"
#include "dataservice/sources/DelistCompanies.h"
#include "dataservice/store/DataStore.h"

namespace kestrova::dataservice {

// The last trading session whose close the board shows at `now`
// ("yyyy-MM-dd"): today from 15:05 on a weekday, else the weekday before.
std::string LastCloseDay(MarketTime now);
// False while a weekday's session may still move prices (09:00 to 15:05).
bool QuotesSettled(MarketTime now);
// Weekdays strictly between two days ("yyyy-MM-dd"); 0 when b is not after a.
int WeekdaysBetween(const std::string& a, const std::string& b);

class DelistSource {
 public:
  using Logger = std::function<void(const std::string&)>;
  using StillWanted = HostPacer::StillWanted;

  DelistSource(const Endpoints& endpoints, HostPacer& pacer, DataStore& store, const Clock& clock, Logger log)
      : endpoints_(endpoints), pacer_(pacer), store_(store), clock_(clock), log_(std::move(log)) {}
  ~DelistSource() { StopLoop(); }
  DelistSource(const DelistSource&) = delete;
  DelistSource& operator=(const DelistSource&) = delete;

  enum class Outcome {
    Counted,      // a new trading day is in
    NoNewDay,     // the board shows a day already counted (a holiday, a restart)
    BoardFailed,  // the board did not come whole: asked again later
    StoreFailed,
    Stopped,
  };
  struct PassResult {
    Outcome outcome = Outcome::Stopped;
    std::string countedDay;
    int boardRequests = 0;
    int klineRequests = 0;
    int dataCenterRequests = 0;
    bool rebuilt = false;  // a rebuild of every stock near a floor
  };

  // Whether a pass is due at `now`: the quotes have settled and the last
  // close was not read yet (a failed read waits `retryAfter`).
  bool Due(MarketTime now);
  // One pass on the calling thread; `running` false stops it between
  // requests, storing nothing.
  PassResult RunPass(const StillWanted& running = {});

  // A thread that looks every `lookInterval` and runs a pass when it is due.
  void StartLoop(std::chrono::milliseconds lookInterval);
  void StopLoop();

  static constexpr std::chrono::minutes kRetryAfter{10};

 private:
  void Log(const std::string& line) const;
  // The B shares' companies, the rates and the share histories of `wanted`
  // and of every company with B shares; none when the companies did not come.
  std::optional<Companies> ReadCompanies(const std::vector<BoardQuote>& board, const std::set<std::string>& wanted,
                                         PassResult& result, const StillWanted& running);

  const Endpoints& endpoints_;
  HostPacer& pacer_;
  DataStore& store_;
  const Clock& clock_;
  Logger log_;

  std::mutex passMutex_;  // one pass at a time
  std::mutex stateMutex_;
  std::optional<std::string> checkedCloseDay_;  // read from the store once
  std::optional<MarketTime> failedAt_;

  std::mutex loopMutex_;
  std::condition_variable loopWake_;
  bool loopStopping_ = false;
  std::thread loop_;
};

}  // namespace kestrova::dataservice
