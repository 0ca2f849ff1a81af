#pragma once
// The one way out to East Money's hosts, which ban an address for many hours
// after bursts. East Money bans a whole family of hosts at once (every quote
// host: push2, push2his, the numbered nodes), so pacing and bans belong to a
// family, not to a host name. Per family: one request in flight, a pause
// with random jitter from the end of one request to the start of the next, a
// budget of requests in any sliding minute and any five minutes, a backoff
// that doubles after each failure in a row, and a ban state. A refusal is
// HTTP 403 or 429, a connection closed or reset without an answer, a reset
// while connecting or in the TLS handshake, or nothing at all received before
// the time-out. A ban lasts: nothing is sent to the family for at least
// `banMinimum`, then one probe every `probeGap` (random between its bounds)
// for the first `steadyProbes` failed probes, so that the data follows within
// one gap of a ban that ends within hours; after that the gap doubles after
// each failed probe up to `probeGapCeiling`. The first success ends it. A host that cannot be reached at all (no network, no name
// resolution) is an outage, not a ban. Callers keep their own request texts,
// headers and time-outs; only the timing belongs here. With a shared file
// (PacingSettings::sharedFile) the budget, the one request in flight, the
// pause and the ban of each family are those of every Kestrova process of
// the user on this machine, since East Money sees them all as one address.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <random>
#include <vector>

#include "common/Clock.h"
#include "common/Endpoints.h"
#include "common/PacingClock.h"
#include "common/SharedPacing.h"
#include "common/ServiceRequest.h"

namespace kestrova {

// The pause and the budget of one family of hosts.
struct FamilyPacing {
  // From the end of one request to the start of the next in the family,
  // plus a random share of `jitter` each time, so requests do not tick like
  // a script.
  std::chrono::milliseconds pause{300};
  std::chrono::milliseconds jitter{0};
  // Requests that may start in the family in any sliding minute and in any
  // five minutes; 0: no limit.
  int perMinute = 0;
  int perFiveMinutes = 0;
};

// A family of hosts East Money bans together: "push2.eastmoney.com",
// "*.push2.eastmoney.com" (any numbered node), "127.0.0.1:8123".
struct PacingFamily {
  std::string name;   // "quote"
  std::string label;  // what the status line calls it: "行情"
  std::vector<std::string> hosts;
  FamilyPacing pacing;
};

struct PacingSettings {
  // From the end of one request to the start of the next to the same family
  // (hosts of no family named below are each a family of their own).
  std::chrono::milliseconds pause{300};
  // After the first failure in a row; doubles with each further one.
  std::chrono::milliseconds firstBackoff{2000};
  std::chrono::milliseconds maxBackoff{std::chrono::seconds(60)};
  // Refusals since the last success that put a family in its ban state.
  int refusalsForBan = 1;
  // How long a ban holds every request back before the first probe.
  std::chrono::milliseconds banMinimum{std::chrono::minutes(15)};
  // Requests that may start to one family in any sliding minute and in any
  // five minutes; 0: no limit. The program's own come from EastMoneyPacing
  // (public reports give bans from 200 a minute and 300 in five minutes on
  // the quote hosts).
  int perMinute = 0;
  int perFiveMinutes = 0;
  // A success status with an empty body counts as a failure: a quote host
  // about to ban answers that way, and must be backed off from.
  bool emptyAnswerIsFailure = false;
  // Between probes of a banned family: random between the two bounds,
  // doubled after each failed probe, never above the ceiling.
  std::chrono::milliseconds probeGapMin{std::chrono::minutes(10)};
  std::chrono::milliseconds probeGapMax{std::chrono::minutes(15)};
  std::chrono::milliseconds probeGapCeiling{std::chrono::hours(4)};
  // Failed probes at the steady gap before the gap starts doubling: about
  // two and a half hours of probes, the length of a ban seen to end.
  int steadyProbes = 12;
  // The families; a family's own pacing replaces pause and budget above.
  std::vector<PacingFamily> families{};
  // The file every Kestrova process of this user shares its budgets and
  // bans through (see SharedPacing); none: this queue's own alone.
  std::filesystem::path sharedFile{};
};

// The families, pauses and budgets of endpoints.ini's [pacing] section, with
// the hosts the endpoints name for each role added to their family; every
// budget clamped to what keeps both the program usable and the hosts calm: 6
// to 150 a minute, 20 to 280 in five minutes, never fewer in five minutes than
// in one.
PacingSettings EastMoneyPacing(const Endpoints& endpoints);

class HostPacer {
 public:
  using Sender = std::function<FetchResult(const ServiceRequest&)>;
  // Receives the lines for the log and the status line: a family refused
  // (and when it is tried again), back, or not reachable at all.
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

  // Blocks the calling worker until the request's turn in its family (its
  // place in the queue, the pause and the budget), sends it and returns the
  // answer. After CancelAll() (or when cancelled while waiting), or when
  // `stillWanted` says no at the request's turn, returns an empty failed
  // result without sending. While the family is banned and no probe is due
  // it returns at once a failed result with `heldBack` set, unsent. A
  // request without a host is sent at once: it fails without reaching the
  // network.
  FetchResult PacedSend(const ServiceRequest& request, const StillWanted& stillWanted = {});

  // For shutdown: every waiting request returns promptly, later ones at once.
  // A request already on the line is ended by WebFetch::CancelAll().
  void CancelAll();
  // Every waiting request asks its "still wanted" check again (one owner of
  // several requests is stopping, the others go on).
  void Wake();
  bool Cancelled() const;

  // Whether the family of `host` (a host or an address) is in its ban state.
  bool IsBanned(std::string_view host) const;
  // A queue that forwards into `shared` tells that queue's bans as its own.
  void FollowBansOf(const HostPacer& shared) { banSource_ = &shared; }
  // Requests that could start to the family of `host` now without waiting
  // for the budget (the pause and the queue aside).
  int BudgetLeft(std::string_view host) const;
  // The family a host (or an address) belongs to: a named family's name, or
  // the host itself.
  std::string FamilyOf(std::string_view host) const;
  // Turns a moment that many seconds from now into the "HH:MM" the user
  // reads (the market's clock); by default Beijing time of the system clock.
  void SetTimeOfDay(std::function<std::string(std::chrono::seconds fromNow)> timeOfDay);
  const PacingSettings& Settings() const { return settings_; }

 private:
  struct HostState {
    const PacingFamily* family = nullptr;  // none: a host of its own
    bool inFlight = false;
    unsigned long long nextTicket = 0;  // requests are served in arrival order
    unsigned long long nowServing = 0;
    std::set<unsigned long long> abandoned;  // tickets that left the queue unserved
    PacingClock::TimePoint nextStart{};
    int failuresInRow = 0;
    int refusalsSinceSuccess = 0;
    bool banned = false;
    bool toldBanned = false;                 // the ban line was said, the "back" line not yet
    bool probing = false;                    // the request in flight is the ban's probe
    PacingClock::TimePoint nextProbe{};      // while banned: when a request may go again
    std::chrono::milliseconds probeGap{0};  // the wait after the last failed probe
    std::deque<PacingClock::TimePoint> startsInWindow;  // the last five minutes' request starts
  };

  enum class Turn { Go, Wait, HeldBack };
  // At the head of its family's queue here: whether the request may go now
  // (then marked as on the line, here and in the shared file), must wait
  // until `until`, or is held back by a ban. Adds to `news` the ban or its
  // end that another process saw.
  Turn TakeTurn(HostState& state, const std::string& family, PacingClock::TimePoint now,
                PacingClock::TimePoint& until, std::string& news);
  // Settle, on the shared file's state of the family when there is one.
  std::string SettleShared(HostState& state, const std::string& family, const FetchResult& result,
                           PacingClock::TimePoint end, bool emptyIsAnswer);
  // Takes the shared file's view of the family into `state`; returns the
  // line to say when that view brings a ban, or its end, not yet said here.
  std::string TakeShared(HostState& state, const std::string& family, const SharedFamilyState& shared,
                         PacingClock::TimePoint now);
  static void PutShared(const HostState& state, SharedFamilyState& shared);
  // The family's name in the shared file: its name and hosts, so queues
  // pointed at other hosts (a test's loopback fakes) never share a budget
  // with East Money's.
  std::string SharedKey(const std::string& family) const;
  // Records how the request ended and when the host may be asked again;
  // returns a line for the log when the host's ban state changed.
  std::string Settle(HostState& state, const std::string& family, const FetchResult& result,
                     PacingClock::TimePoint end, bool emptyIsAnswer);
  // Sends a request whose turn it is over its family's kept connections.
  // A redirect to one of East Money's hosts is not followed (said once in
  // the log); one elsewhere is, each step counted in the family's budget.
  FetchResult SendOnFamilyConnections(const ServiceRequest& request, const std::string& family);
  // Whether a redirect's target is one of East Money's hosts.
  bool IsEastMoneyHost(const std::string& host) const;
  std::chrono::milliseconds Backoff(int failuresInRow) const;
  // The next ticket in line, past any that left the queue.
  static void ServeNext(HostState& state);
  void ShareThrough(const std::filesystem::path& file);
  // The shared file while it can be used.
  SharedPacingFile* Shared() const { return shared_ && shared_->Working() ? shared_.get() : nullptr; }
  // Requests started to the host less than `window` before `now`.
  static std::size_t StartsWithin(const HostState& state, PacingClock::TimePoint now,
                                  std::chrono::steady_clock::duration window);
  // The first moment from which another request fits the budget.
  PacingClock::TimePoint BudgetAllows(HostState& state, PacingClock::TimePoint now) const;
  const FamilyPacing& PacingOf(const HostState& state) const;
  std::chrono::milliseconds RandomBetween(std::chrono::milliseconds low, std::chrono::milliseconds high);
  std::string LabelOf(const HostState& state, const std::string& family) const;
  // The state of the family `host` belongs to; made on first use.
  HostState& StateOf(const std::string& host);
  const HostState* FindStateOf(std::string_view host) const;

  Sender send_;
  PacingSettings settings_;
  Reporter report_;
  SteadyPacingClock steadyClock_;
  PacingClock& clock_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  FamilyPacing ownFamily_;  // for a host of no named family
  std::map<std::string, HostState, std::less<>> hosts_;  // by family
  std::mt19937 random_{std::random_device{}()};
  std::function<std::string(std::chrono::seconds)> timeOfDay_;
  const HostPacer* banSource_ = nullptr;
  std::unique_ptr<SharedPacingFile> shared_;
  std::string senderName_;  // this queue's name in the shared file
  bool outage_ = false;  // the last request found no network at all
  std::set<std::string> redirectsSaid_;  // "from -> to" hosts of redirects logged
  bool cancelled_ = false;
};

// "HH:MM" of a moment that many seconds from now on the market clock, for
// HostPacer::SetTimeOfDay; `clock` must outlive the pacer.
std::function<std::string(std::chrono::seconds)> MarketTimeOfDay(const Clock& clock);

// The host a request goes to, "host[:port]" in lower case; "" for none.
std::string PacedHostOf(std::string_view url);

}  // namespace kestrova
