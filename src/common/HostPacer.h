#pragma once
// The one way out to East Money's hosts, which ban an address for many hours
// after bursts. Per host: one request in flight, a pause from the end of one
// request to the start of the next, a backoff that doubles after each failure
// in a row, and a ban state after repeated refusals (HTTP 403/429) that slows
// the host right down and is said once in the log. Hosts are paced apart
// from each other. Callers keep their own request texts, headers and
// time-outs; only the timing belongs here.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "common/PacingClock.h"
#include "common/ServiceRequest.h"

namespace kestrova {

struct PacingSettings {
  // From the end of one request to the start of the next to the same host.
  std::chrono::milliseconds pause{300};
  // After the first failure in a row; doubles with each further one.
  std::chrono::milliseconds firstBackoff{2000};
  std::chrono::milliseconds maxBackoff{std::chrono::seconds(60)};
  // Refusals (HTTP 403 or 429) since the last success that make a host count
  // as banned.
  int refusalsForBan = 3;
  // The least time between requests to a banned host.
  std::chrono::milliseconds bannedPause{std::chrono::seconds(30)};
};

class HostPacer {
 public:
  using Sender = std::function<FetchResult(const ServiceRequest&)>;
  // Receives the log lines: a host banned, a host recovered.
  using Reporter = std::function<void(const std::string&)>;

  // Sends through `web` on the real clock.
  HostPacer(const WebFetch& web, PacingSettings settings, Reporter report);
  // Sends through `send` on `clock`, which must outlive the pacer.
  HostPacer(Sender send, PacingSettings settings, Reporter report, PacingClock& clock);
  HostPacer(const HostPacer&) = delete;
  HostPacer& operator=(const HostPacer&) = delete;

  // Blocks the calling worker until the request's turn on its host, sends it
  // and returns the answer. After CancelAll() (or when cancelled while
  // waiting) returns an empty failed result without sending. A request
  // without a host is sent at once: it fails without reaching the network.
  FetchResult PacedSend(const ServiceRequest& request);

  // For shutdown: every waiting request returns promptly, later ones at once.
  // A request already on the line is ended by WebFetch::CancelAll().
  void CancelAll();
  bool Cancelled() const;

  bool IsBanned(std::string_view host) const;

 private:
  struct HostState {
    bool inFlight = false;
    unsigned long long nextTicket = 0;  // requests are served in arrival order
    unsigned long long nowServing = 0;
    PacingClock::TimePoint nextStart{};
    int failuresInRow = 0;
    int refusalsSinceSuccess = 0;
    bool banned = false;
  };

  // Records how the request ended and when the host may be asked again;
  // returns a line for the log when the host's ban state changed.
  std::string Settle(HostState& state, const std::string& host, const FetchResult& result,
                     PacingClock::TimePoint end) const;
  std::chrono::milliseconds Backoff(int failuresInRow) const;

  Sender send_;
  PacingSettings settings_;
  Reporter report_;
  SteadyPacingClock steadyClock_;
  PacingClock& clock_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::string, HostState, std::less<>> hosts_;
  bool cancelled_ = false;
};

// The host a request goes to, "host[:port]" in lower case; "" for none.
std::string PacedHostOf(std::string_view url);

}  // namespace kestrova
