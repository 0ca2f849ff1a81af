#pragma once
// The one way out to East Money's hosts, which ban an address for many hours
// after bursts. Per host: one request in flight, a pause from the end of one
// request to the start of the next, a budget of requests in any sliding
// minute and any five minutes, a backoff that doubles after each failure in
// a row, and a ban state after repeated refusals that slows the host right
// down and is said once in the log. A refusal is HTTP 403 or 429, or a
// connection the host closed or reset without an answer (how bans often
// show). Hosts are paced apart from each other. Callers keep their own
// request texts, headers and time-outs; only the timing belongs here.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "common/Endpoints.h"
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
  // Requests that may start to one host in any sliding minute and in any
  // five minutes; 0: no limit. The program's own come from EastMoneyPacing
  // (public reports give bans from 200 a minute and 300 in five minutes on
  // the quote hosts).
  int perMinute = 0;
  int perFiveMinutes = 0;
  // A success status with an empty body counts as a failure: a quote host
  // about to ban answers that way, and must be backed off from.
  bool emptyAnswerIsFailure = false;
};

// The pause and the budget of endpoints.ini's [pacing] section, the budget
// clamped to what keeps both the program usable and the hosts calm: 6 to 150
// a minute, 20 to 280 in five minutes, never fewer in five minutes than in
// one.
PacingSettings EastMoneyPacing(const Endpoints& endpoints);

class HostPacer {
 public:
  using Sender = std::function<FetchResult(const ServiceRequest&)>;
  // Receives the log lines: a host banned, a host recovered.
  using Reporter = std::function<void(const std::string&)>;
  // Asked when a request's turn comes, just before it would be sent, and
  // whenever it wakes while waiting: false drops it unsent (the user has
  // moved on, its owner is stopping) and the queue goes on without it. It is
  // called while other requests wait, so it must only read a flag or take a
  // lock that is never held around a PacedSend.
  using StillWanted = std::function<bool()>;

  // Sends through `web` on the real clock.
  HostPacer(const WebFetch& web, PacingSettings settings, Reporter report);
  // Sends through `send` on `clock`, which must outlive the pacer.
  HostPacer(Sender send, PacingSettings settings, Reporter report, PacingClock& clock);
  HostPacer(const HostPacer&) = delete;
  HostPacer& operator=(const HostPacer&) = delete;

  // Blocks the calling worker until the request's turn on its host (its
  // place in the queue, the pause and the budget), sends it and returns the
  // answer. After CancelAll() (or when cancelled while waiting), or when
  // `stillWanted` says no at the request's turn, returns an empty failed
  // result without sending. A request without a host is sent at once: it
  // fails without reaching the network.
  FetchResult PacedSend(const ServiceRequest& request, const StillWanted& stillWanted = {});

  // For shutdown: every waiting request returns promptly, later ones at once.
  // A request already on the line is ended by WebFetch::CancelAll().
  void CancelAll();
  // Every waiting request asks its "still wanted" check again (one owner of
  // several requests is stopping, the others go on).
  void Wake();
  bool Cancelled() const;

  bool IsBanned(std::string_view host) const;
  // Requests that could start to `host` now without waiting for the budget
  // (the pause and the queue aside).
  int BudgetLeft(std::string_view host) const;
  const PacingSettings& Settings() const { return settings_; }

 private:
  struct HostState {
    bool inFlight = false;
    unsigned long long nextTicket = 0;  // requests are served in arrival order
    unsigned long long nowServing = 0;
    std::set<unsigned long long> abandoned;  // tickets that left the queue unserved
    PacingClock::TimePoint nextStart{};
    int failuresInRow = 0;
    int refusalsSinceSuccess = 0;
    bool banned = false;
    std::deque<PacingClock::TimePoint> startsInWindow;  // the last five minutes' request starts
  };

  // Records how the request ended and when the host may be asked again;
  // returns a line for the log when the host's ban state changed.
  std::string Settle(HostState& state, const std::string& host, const FetchResult& result,
                     PacingClock::TimePoint end) const;
  std::chrono::milliseconds Backoff(int failuresInRow) const;
  // The next ticket in line, past any that left the queue.
  static void ServeNext(HostState& state);
  // Requests started to the host less than `window` before `now`.
  static std::size_t StartsWithin(const HostState& state, PacingClock::TimePoint now,
                                  std::chrono::steady_clock::duration window);
  // The first moment from which another request fits the budget.
  PacingClock::TimePoint BudgetAllows(HostState& state, PacingClock::TimePoint now) const;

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
