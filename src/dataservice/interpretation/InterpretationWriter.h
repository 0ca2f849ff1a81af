#pragma once
// Writes announcement interpretations on a worker of its own, so a request
// is answered at once: the stored text when there is one, otherwise the
// pending text while the announcement's words are fetched and summarised.
// One job at a time (each host is asked one request at a time anyway),
// a bounded queue, and an art code is never queued twice. A failed fetch
// answers "ERROR" for a while and is tried again on a later request.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "common/Clock.h"
#include "common/Endpoints.h"
#include "common/HostPacer.h"
#include "dataservice/interpretation/ChatSummary.h"
#include "dataservice/store/DataStore.h"

namespace kestrova::dataservice {

struct InterpretationAnswer {
  // Refused: the stock is not in the universe; no work is done for it.
  enum class State { Ready, Pending, Failed, Refused };
  State state = State::Pending;
  StoredInterpretation stored;  // when Ready

  // The text display_im answers: the interpretation, the pending text,
  // "ERROR", or nothing when refused.
  std::string DisplayText() const;
};

class InterpretationWriter {
 public:
  using Logger = std::function<void(const std::string&)>;

  static constexpr std::size_t kMaxQueued = 64;
  static constexpr std::chrono::minutes kRetryAfterFailure{5};

  InterpretationWriter(const Endpoints& endpoints, const Clock& clock, HostPacer& pacer, DataStore& store,
                       Logger log);
  ~InterpretationWriter();
  InterpretationWriter(const InterpretationWriter&) = delete;
  InterpretationWriter& operator=(const InterpretationWriter&) = delete;

  // Reads the model settings (once) and starts the worker.
  void Start();
  // Ends the worker; a job on the line ends when the pacer is cancelled.
  void Stop();

  // The stored interpretation, or a queued job and Pending, or Failed within
  // the retry pause. `stockCode` and `artCode` must be validated by the caller.
  InterpretationAnswer Request(const std::string& stockCode, const std::string& artCode);
  // The stored interpretation only: never queues work (for pages anyone may ask for).
  std::optional<StoredInterpretation> Stored(const std::string& artCode) const;

  // Waits until no job is queued or running; false at the deadline.
  bool WaitIdle(std::chrono::milliseconds timeout);
  bool ModelConfigured() const { return chat_.has_value(); }

 private:
  struct Job {
    std::string stockCode;
    std::string artCode;
  };
  void Work();
  void Write(const Job& job);
  void Log(const std::string& line) const;
  // Counts one paid model call against today's cap, in the store; false
  // past it.
  bool TakeModelCall();

  const Endpoints& endpoints_;
  const Clock& clock_;
  HostPacer& pacer_;
  DataStore& store_;
  Logger log_;
  std::optional<ChatEndpoint> chat_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> queue_;
  std::set<std::string> unfinished_;  // queued or being written
  std::map<std::string, MarketTime> failedAt_;
  bool stopping_ = false;
  bool queueFullSaid_ = false;
  std::string modelCapSaidDay_;  // the cap is said once a day
  std::thread worker_;
};

}  // namespace kestrova::dataservice
