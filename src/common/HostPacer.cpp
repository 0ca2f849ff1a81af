#include "common/HostPacer.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "common/MarketTime.h"

namespace kestrova {

namespace {

enum class Ending { Success, Failure, Refusal };

// The budget's windows are a little longer than East Money's minute and five
// minutes: a request arrives a moment after it leaves, and two that leave 60
// s apart may arrive 59.9 s apart.
constexpr std::chrono::seconds kMinute = kBudgetMinute;
constexpr std::chrono::seconds kFiveMinutes = kBudgetFiveMinutes;

Ending EndingOf(const FetchResult& result, bool emptyAnswerIsFailure) {
  if (result.status == 403 || result.status == 429 || result.droppedByPeer || result.silent) {
    return Ending::Refusal;
  }
  if (!result.ok || result.status < 200 || result.status >= 300) {
    return Ending::Failure;
  }
  if (emptyAnswerIsFailure && result.body.find_first_not_of(" \t\r\n") == std::string::npos) {
    return Ending::Failure;
  }
  return Ending::Success;
}

std::string HowRefused(const FetchResult& result) {
  if (result.status != 0) {
    return "HTTP " + std::to_string(result.status);
  }
  return result.silent ? "无应答" : "连接被断开";
}

std::string BannedLine(const std::string& label, const FetchResult& result, const std::string& nextTry) {
  return "东方财富" + label + "接口拒绝访问（" + HowRefused(result) + "），" + nextTry + " 再试";
}

std::string RecoveredLine(const std::string& label) {
  return "东方财富" + label + "接口已恢复访问";
}

constexpr char kOutageLine[] = "无法连接东方财富：网络不通或域名无法解析，稍后自动重试";
constexpr char kOutageOverLine[] = "网络已恢复，东方财富可以连接";

// "HH:MM" of a moment in Beijing time (UTC+8, no daylight saving).
std::string BeijingTimeOfDay(std::chrono::seconds fromNow) {
  const auto at = std::chrono::system_clock::now() + fromNow + std::chrono::hours(8);
  const long long minutes = std::chrono::duration_cast<std::chrono::minutes>(at.time_since_epoch()).count();
  const long long ofDay = ((minutes % 1440) + 1440) % 1440;
  char text[8];
  std::snprintf(text, sizeof text, "%02lld:%02lld", ofDay / 60, ofDay % 60);
  return text;
}

// Whether `host` ("name[:port]") is one of a family's: the same, or under a
// "*." pattern's domain.
bool HostMatches(std::string_view host, std::string_view pattern) {
  if (pattern.starts_with("*.")) {
    std::string_view domain = pattern.substr(1);  // ".push2.eastmoney.com"
    std::string_view name = host.substr(0, host.find(':'));
    return name.size() > domain.size() && name.ends_with(domain);
  }
  return host == pattern;
}

}  // namespace

std::function<std::string(std::chrono::seconds)> MarketTimeOfDay(const Clock& clock) {
  return [&clock](std::chrono::seconds fromNow) {
    const DateTimeParts parts = Split(clock.Now() + fromNow);
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", parts.hour, parts.minute);
    return std::string(text);
  };
}

std::string PacedHostOf(std::string_view url) {
  std::size_t separator = url.find("://");
  std::string_view rest = separator == std::string_view::npos ? url : url.substr(separator + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (std::size_t at = rest.rfind('@'); at != std::string_view::npos) {
    rest = rest.substr(at + 1);
  }
  std::string host(rest);
  std::transform(host.begin(), host.end(), host.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return host;
}

PacingSettings EastMoneyPacing(const Endpoints& endpoints) {
  auto budget = [](int perMinute, int perFiveMinutes, FamilyPacing& pacing) {
    pacing.perMinute = std::clamp(perMinute, 6, 150);
    pacing.perFiveMinutes = std::max(std::clamp(perFiveMinutes, 20, 280), pacing.perMinute);
  };
  PacingSettings settings;
  settings.pause = endpoints.eastMoneyPause;
  settings.emptyAnswerIsFailure = true;
  FamilyPacing general;
  budget(endpoints.eastMoneyPerMinute, endpoints.eastMoneyPerFiveMinutes, general);
  settings.perMinute = general.perMinute;
  settings.perFiveMinutes = general.perFiveMinutes;
  // The hosts the endpoints name for each role join that role's family, so
  // a mirror or a loopback stand-in is paced as the host it replaces.
  const std::map<std::string, std::vector<const std::string*>> roleHosts{
      {"quote", {&endpoints.quoteBase, &endpoints.historyBase}},
      {"datacenter", {&endpoints.dataCenterBase, &endpoints.dataCenterWebBase}},
      {"announcements", {&endpoints.announcementListBase, &endpoints.announcementTextBase, &endpoints.newsListBase}},
      {"companyinfo", {&endpoints.companyInfoBase}},
  };
  std::set<std::string> claimed;
  for (const EastMoneyFamily& configured : endpoints.eastMoneyFamilies) {
    PacingFamily family{configured.name, configured.label, {}, {}};
    for (const std::string& host : configured.hosts) {
      if (claimed.insert(host).second) {
        family.hosts.push_back(host);
      }
    }
    if (auto roles = roleHosts.find(configured.name); roles != roleHosts.end()) {
      for (const std::string* base : roles->second) {
        std::string host = PacedHostOf(*base);
        if (!host.empty() && claimed.insert(host).second) {
          family.hosts.push_back(host);
        }
      }
    }
    family.pacing.pause = configured.pause.count() >= 0 ? configured.pause : endpoints.eastMoneyPause;
    family.pacing.jitter = configured.jitter;
    budget(configured.perMinute > 0 ? configured.perMinute : endpoints.eastMoneyPerMinute,
           configured.perFiveMinutes > 0 ? configured.perFiveMinutes : endpoints.eastMoneyPerFiveMinutes,
           family.pacing);
    settings.families.push_back(std::move(family));
  }
  return settings;
}

HostPacer::HostPacer(const WebFetch& web, PacingSettings settings, Reporter report)
    : send_([&web](const ServiceRequest& request) { return Send(web, request); }),
      settings_(std::move(settings)),
      report_(std::move(report)),
      clock_(steadyClock_),
      ownFamily_{settings_.pause, std::chrono::milliseconds(0), settings_.perMinute, settings_.perFiveMinutes},
      timeOfDay_(BeijingTimeOfDay) {
  ShareThrough(settings_.sharedFile);
}

HostPacer::HostPacer(Sender send, PacingSettings settings, Reporter report, PacingClock& clock)
    : send_(std::move(send)),
      settings_(std::move(settings)),
      report_(std::move(report)),
      clock_(clock),
      ownFamily_{settings_.pause, std::chrono::milliseconds(0), settings_.perMinute, settings_.perFiveMinutes},
      timeOfDay_(BeijingTimeOfDay) {
  ShareThrough(settings_.sharedFile);
}

void HostPacer::ShareThrough(const std::filesystem::path& file) {
  if (file.empty()) {
    return;
  }
  senderName_ = SharedPacingFile::NewSenderName();
  shared_ = std::make_unique<SharedPacingFile>(file, [this](const std::string& line) {
    if (report_) {
      report_(line);
    }
  });
}

void HostPacer::SetTimeOfDay(std::function<std::string(std::chrono::seconds)> timeOfDay) {
  std::lock_guard lock(mutex_);
  timeOfDay_ = std::move(timeOfDay);
}

std::string HostPacer::FamilyOf(std::string_view host) const {
  const std::string name = PacedHostOf(host);
  for (const PacingFamily& family : settings_.families) {
    for (const std::string& pattern : family.hosts) {
      if (HostMatches(name, pattern)) {
        return family.name;
      }
    }
  }
  return name;
}

HostPacer::HostState& HostPacer::StateOf(const std::string& host) {
  const std::string family = FamilyOf(host);
  HostState& state = hosts_[family];  // map nodes stay where they are
  if (state.family == nullptr) {
    for (const PacingFamily& named : settings_.families) {
      if (named.name == family) {
        state.family = &named;
      }
    }
  }
  return state;
}

const HostPacer::HostState* HostPacer::FindStateOf(std::string_view host) const {
  auto found = hosts_.find(FamilyOf(host));
  return found == hosts_.end() ? nullptr : &found->second;
}

const FamilyPacing& HostPacer::PacingOf(const HostState& state) const {
  return state.family != nullptr ? state.family->pacing : ownFamily_;
}

std::string HostPacer::LabelOf(const HostState& state, const std::string& family) const {
  return state.family != nullptr && !state.family->label.empty() ? state.family->label : "（" + family + "）";
}

std::chrono::milliseconds HostPacer::RandomBetween(std::chrono::milliseconds low, std::chrono::milliseconds high) {
  if (high <= low) {
    return low;
  }
  std::uniform_int_distribution<long long> pick(low.count(), high.count());
  return std::chrono::milliseconds(pick(random_));
}

FetchResult HostPacer::PacedSend(const ServiceRequest& request, const StillWanted& stillWanted) {
  const std::string host = PacedHostOf(request.request.url);
  if (host.empty()) {
    return Cancelled() || (stillWanted && !stillWanted()) ? FetchResult{} : send_(request);
  }
  std::unique_lock lock(mutex_);
  HostState& state = StateOf(host);
  const std::string family = FamilyOf(host);
  const unsigned long long ticket = state.nextTicket++;
  // Leaves the queue unsent; the requests behind it move up.
  auto leave = [&] {
    if (ticket == state.nowServing) {
      ServeNext(state);
    } else {
      state.abandoned.insert(ticket);
    }
    lock.unlock();
    wake_.notify_all();
    return FetchResult{};
  };
  auto wanted = [&] {
    if (!stillWanted) {
      return true;
    }
    lock.unlock();
    bool yes = stillWanted();
    lock.lock();
    return yes;
  };
  std::string news;
  auto tell = [&] {
    if (!news.empty() && report_) {
      report_(news);
    }
    news.clear();
  };
  while (true) {
    if (cancelled_ || !wanted() || cancelled_) {
      FetchResult left = leave();
      tell();
      return left;
    }
    if (ticket != state.nowServing || state.inFlight) {
      wake_.wait(lock);
      continue;
    }
    PacingClock::TimePoint allowed{};
    Turn turn = TakeTurn(state, family, clock_.Now(), allowed, news);
    if (turn == Turn::HeldBack) {
      // Refused: nothing goes to the family until the probe is due.
      FetchResult held = leave();
      held.heldBack = true;
      tell();
      return held;
    }
    if (turn == Turn::Go) {
      break;
    }
    if (!news.empty()) {
      lock.unlock();
      tell();
      lock.lock();
      continue;
    }
    clock_.WaitUntil(lock, wake_, allowed);
  }
  // Its turn, and still wanted when the loop last asked: it goes now (and
  // is marked as on the line).
  lock.unlock();
  tell();

  FetchResult result = SendOnFamilyConnections(request, family);

  lock.lock();
  news = SettleShared(state, family, result, clock_.Now(), request.emptyIsAnswer);
  state.inFlight = false;
  ServeNext(state);
  lock.unlock();
  wake_.notify_all();
  tell();
  return result;
}

HostPacer::Turn HostPacer::TakeTurn(HostState& state, const std::string& family, PacingClock::TimePoint now,
                                    PacingClock::TimePoint& until, std::string& news) {
  // Another process's request on the line holds the family as one of ours
  // would; its end is not signalled here, so the file is looked at again.
  constexpr std::chrono::milliseconds kLookAgain{200};
  auto decide = [&](const SharedFamilyState* shared) {
    if (state.banned && now < state.nextProbe) {
      return Turn::HeldBack;
    }
    until = std::max(state.nextStart, BudgetAllows(state, now));
    if (shared != nullptr && !shared->flightBy.empty() && shared->flightBy != senderName_) {
      until = std::max(until, std::min(shared->flightUntil, now + kLookAgain));
    }
    if (now < until) {
      return Turn::Wait;
    }
    state.probing = state.banned;
    state.inFlight = true;
    state.startsInWindow.push_back(now);
    return Turn::Go;
  };
  SharedPacingFile* file = Shared();
  if (file == nullptr) {
    return decide(nullptr);
  }
  Turn turn = Turn::Wait;
  file->Change(SharedKey(family), now, [&](SharedFamilyState& shared) {
    news = TakeShared(state, family, shared, now);
    turn = decide(&shared);
    if (turn != Turn::Go) {
      return false;
    }
    PutShared(state, shared);
    shared.flightBy = senderName_;
    shared.flightUntil = now + kSharedFlightLimit;
    return true;
  });
  return turn;
}

std::string HostPacer::SettleShared(HostState& state, const std::string& family, const FetchResult& result,
                                    PacingClock::TimePoint end, bool emptyIsAnswer) {
  SharedPacingFile* file = Shared();
  if (file == nullptr) {
    return Settle(state, family, result, end, emptyIsAnswer);
  }
  std::string news;
  file->Change(SharedKey(family), end, [&](SharedFamilyState& shared) {
    // What the others did meanwhile first, then this request's ending on top.
    news = TakeShared(state, family, shared, end);
    std::string settled = Settle(state, family, result, end, emptyIsAnswer);
    news = settled.empty() ? news : settled;
    PutShared(state, shared);
    if (shared.flightBy == senderName_) {
      shared.flightBy.clear();
    }
    return true;
  });
  return news;
}

std::string HostPacer::TakeShared(HostState& state, const std::string& family, const SharedFamilyState& shared,
                                  PacingClock::TimePoint now) {
  state.startsInWindow = shared.starts;
  state.nextStart = shared.nextStart;
  state.failuresInRow = shared.failuresInRow;
  state.refusalsSinceSuccess = shared.refusalsSinceSuccess;
  state.banned = shared.banned;
  state.nextProbe = shared.nextProbe;
  state.probeGap = shared.probeGap;
  if (state.banned && !state.toldBanned) {
    state.toldBanned = true;
    const auto wait = std::chrono::ceil<std::chrono::seconds>(std::max(state.nextProbe - now, PacingClock::TimePoint::duration::zero()));
    return "东方财富" + LabelOf(state, family) + "接口拒绝访问，" + (timeOfDay_ ? timeOfDay_(wait) : std::string()) +
           " 再试";
  }
  if (!state.banned && state.toldBanned) {
    state.toldBanned = false;
    return RecoveredLine(LabelOf(state, family));
  }
  return {};
}

void HostPacer::PutShared(const HostState& state, SharedFamilyState& shared) {
  shared.starts = state.startsInWindow;
  shared.nextStart = state.nextStart;
  shared.failuresInRow = state.failuresInRow;
  shared.refusalsSinceSuccess = state.refusalsSinceSuccess;
  shared.banned = state.banned;
  shared.nextProbe = state.nextProbe;
  shared.probeGap = state.probeGap;
}

std::string HostPacer::SharedKey(const std::string& family) const {
  for (const PacingFamily& named : settings_.families) {
    if (named.name == family) {
      std::string key = family + " ";
      for (const std::string& host : named.hosts) {
        key += host + ",";
      }
      return key;
    }
  }
  return family;
}

void HostPacer::ServeNext(HostState& state) {
  ++state.nowServing;
  while (state.abandoned.erase(state.nowServing) > 0) {
    ++state.nowServing;
  }
}

std::size_t HostPacer::StartsWithin(const HostState& state, PacingClock::TimePoint now,
                                    std::chrono::steady_clock::duration window) {
  return static_cast<std::size_t>(std::count_if(state.startsInWindow.begin(), state.startsInWindow.end(),
                                                [&](PacingClock::TimePoint t) { return now - t < window; }));
}

PacingClock::TimePoint HostPacer::BudgetAllows(HostState& state, PacingClock::TimePoint now) const {
  std::deque<PacingClock::TimePoint>& starts = state.startsInWindow;
  while (!starts.empty() && now - starts.front() >= kFiveMinutes) {
    starts.pop_front();
  }
  PacingClock::TimePoint allowed = now;
  // The limit-th newest start has to leave the window first.
  const FamilyPacing& pacing = PacingOf(state);
  for (auto [limit, window] : {std::pair{pacing.perMinute, std::chrono::steady_clock::duration(kMinute)},
                               std::pair{pacing.perFiveMinutes, std::chrono::steady_clock::duration(kFiveMinutes)}}) {
    if (limit > 0 && StartsWithin(state, now, window) >= static_cast<std::size_t>(limit)) {
      allowed = std::max(allowed, starts[starts.size() - static_cast<std::size_t>(limit)] + window);
    }
  }
  return allowed;
}

std::string HostPacer::Settle(HostState& state, const std::string& family, const FetchResult& result,
                              PacingClock::TimePoint end, bool emptyIsAnswer) {
  const FamilyPacing& pacing = PacingOf(state);
  const std::chrono::milliseconds pause = pacing.pause + RandomBetween(std::chrono::milliseconds(0), pacing.jitter);
  const bool wasProbe = state.probing;
  state.probing = false;
  Ending ending = EndingOf(result, settings_.emptyAnswerIsFailure && !emptyIsAnswer);
  std::string news;
  if (outage_ != result.unreachable) {
    outage_ = result.unreachable;
    news = outage_ ? kOutageLine : kOutageOverLine;
  }
  if (ending == Ending::Success) {
    const bool wasBanned = state.banned;
    state.failuresInRow = 0;
    state.refusalsSinceSuccess = 0;
    state.banned = false;
    state.toldBanned = false;
    state.probeGap = std::chrono::milliseconds(0);
    state.nextStart = end + pause;
    return wasBanned ? RecoveredLine(LabelOf(state, family)) : news;
  }
  ++state.failuresInRow;
  state.nextStart = end + std::max(pause, Backoff(state.failuresInRow));
  if (wasProbe) {
    // A failed probe: the ban goes on. The first refusal and each failed
    // probe count in `failuresInRow`; past the steady probes the next one
    // waits twice as long as the last.
    const bool steady = state.failuresInRow <= settings_.steadyProbes + 1;
    state.probeGap = state.probeGap.count() == 0 || steady
                         ? RandomBetween(settings_.probeGapMin, settings_.probeGapMax)
                         : std::min(state.probeGap * 2, settings_.probeGapCeiling);
    state.nextProbe = end + state.probeGap;
    return news;
  }
  if (ending == Ending::Refusal && ++state.refusalsSinceSuccess >= settings_.refusalsForBan && !state.banned) {
    state.banned = true;
    state.toldBanned = true;
    state.probeGap = std::chrono::milliseconds(0);
    state.nextProbe = end + settings_.banMinimum;
    const auto wait = std::chrono::ceil<std::chrono::seconds>(state.nextProbe - clock_.Now());
    news = BannedLine(LabelOf(state, family), result, timeOfDay_ ? timeOfDay_(wait) : std::string());
  }
  return news;
}

std::chrono::milliseconds HostPacer::Backoff(int failuresInRow) const {
  std::chrono::milliseconds wait = settings_.firstBackoff;
  for (int i = 1; i < failuresInRow && wait < settings_.maxBackoff; ++i) {
    wait *= 2;
  }
  return std::min(wait, settings_.maxBackoff);
}

void HostPacer::CancelAll() {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  wake_.notify_all();
}

void HostPacer::Wake() {
  { std::lock_guard lock(mutex_); }
  wake_.notify_all();
}

bool HostPacer::Cancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

int HostPacer::BudgetLeft(std::string_view host) const {
  const std::string family = FamilyOf(host);
  std::optional<HostState> sharedView;
  if (SharedPacingFile* file = Shared()) {
    // The file's starts are every process's.
    sharedView.emplace();
    sharedView->startsInWindow = file->Look(SharedKey(family), clock_.Now()).starts;
  }
  std::lock_guard lock(mutex_);
  const HostState* found = sharedView ? &*sharedView : FindStateOf(host);
  const PacingClock::TimePoint now = clock_.Now();
  const FamilyPacing* pacing = &ownFamily_;
  for (const PacingFamily& named : settings_.families) {
    if (named.name == family) {
      pacing = &named.pacing;
    }
  }
  // 0 is no limit.
  auto left = [&](int limit, std::chrono::steady_clock::duration window) {
    if (limit <= 0) {
      return INT_MAX;
    }
    const std::size_t used = found == nullptr ? 0 : StartsWithin(*found, now, window);
    return std::max(0, limit - static_cast<int>(used));
  };
  return std::min(left(pacing->perMinute, kMinute), left(pacing->perFiveMinutes, kFiveMinutes));
}

bool HostPacer::IsBanned(std::string_view host) const {
  if (banSource_ != nullptr && banSource_->IsBanned(host)) {
    return true;
  }
  if (SharedPacingFile* file = Shared()) {
    // A ban another process met holds this one too.
    return file->Look(SharedKey(FamilyOf(host)), clock_.Now()).banned;
  }
  std::lock_guard lock(mutex_);
  const HostState* found = FindStateOf(host);
  return found != nullptr && found->banned;
}

}  // namespace kestrova
