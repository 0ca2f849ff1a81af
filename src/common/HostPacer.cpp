#include "common/HostPacer.h"

#include <algorithm>
#include <climits>

namespace kestrova {

namespace {

enum class Ending { Success, Failure, Refusal };

constexpr std::chrono::minutes kMinute{1};
constexpr std::chrono::minutes kFiveMinutes{5};

Ending EndingOf(const FetchResult& result, bool emptyAnswerIsFailure) {
  if (result.status == 403 || result.status == 429 || result.droppedByPeer) {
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

std::string BannedLine(const std::string& host, const FetchResult& result) {
  std::string how = result.status != 0 ? "HTTP " + std::to_string(result.status) : std::string("连接被断开，无应答");
  return "东方财富接口访问受限（" + host + "，" + how + "），已放慢请求频率";
}

std::string RecoveredLine(const std::string& host) {
  return "东方财富接口已恢复访问（" + host + "），请求频率恢复正常";
}

}  // namespace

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
  PacingSettings settings;
  settings.pause = endpoints.eastMoneyPause;
  settings.emptyAnswerIsFailure = true;
  settings.perMinute = std::clamp(endpoints.eastMoneyPerMinute, 6, 150);
  settings.perFiveMinutes = std::max(std::clamp(endpoints.eastMoneyPerFiveMinutes, 20, 280), settings.perMinute);
  return settings;
}

HostPacer::HostPacer(const WebFetch& web, PacingSettings settings, Reporter report)
    : send_([&web](const ServiceRequest& request) { return Send(web, request); }),
      settings_(settings),
      report_(std::move(report)),
      clock_(steadyClock_) {}

HostPacer::HostPacer(Sender send, PacingSettings settings, Reporter report, PacingClock& clock)
    : send_(std::move(send)), settings_(settings), report_(std::move(report)), clock_(clock) {}

FetchResult HostPacer::PacedSend(const ServiceRequest& request, const StillWanted& stillWanted) {
  const std::string host = PacedHostOf(request.request.url);
  if (host.empty()) {
    return Cancelled() || (stillWanted && !stillWanted()) ? FetchResult{} : send_(request);
  }
  std::unique_lock lock(mutex_);
  HostState& state = hosts_[host];  // map nodes stay where they are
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
  while (true) {
    if (cancelled_ || !wanted() || cancelled_) {
      return leave();
    }
    if (ticket != state.nowServing || state.inFlight) {
      wake_.wait(lock);
      continue;
    }
    const PacingClock::TimePoint now = clock_.Now();
    const PacingClock::TimePoint allowed = std::max(state.nextStart, BudgetAllows(state, now));
    if (now >= allowed) {
      break;
    }
    clock_.WaitUntil(lock, wake_, allowed);
  }
  // Its turn, and still wanted when the loop last asked: it goes now.
  state.inFlight = true;
  state.startsInWindow.push_back(clock_.Now());
  lock.unlock();

  FetchResult result = send_(request);

  lock.lock();
  std::string news = Settle(state, host, result, clock_.Now());
  state.inFlight = false;
  ServeNext(state);
  lock.unlock();
  wake_.notify_all();
  if (!news.empty() && report_) {
    report_(news);
  }
  return result;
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
  for (auto [limit, window] : {std::pair{settings_.perMinute, std::chrono::steady_clock::duration(kMinute)},
                               std::pair{settings_.perFiveMinutes, std::chrono::steady_clock::duration(kFiveMinutes)}}) {
    if (limit > 0 && StartsWithin(state, now, window) >= static_cast<std::size_t>(limit)) {
      allowed = std::max(allowed, starts[starts.size() - static_cast<std::size_t>(limit)] + window);
    }
  }
  return allowed;
}

std::string HostPacer::Settle(HostState& state, const std::string& host, const FetchResult& result,
                              PacingClock::TimePoint end) const {
  Ending ending = EndingOf(result, settings_.emptyAnswerIsFailure);
  if (ending == Ending::Success) {
    bool wasBanned = state.banned;
    state.failuresInRow = 0;
    state.refusalsSinceSuccess = 0;
    state.banned = false;
    state.nextStart = end + settings_.pause;
    return wasBanned ? RecoveredLine(host) : std::string();
  }
  ++state.failuresInRow;
  std::string news;
  if (ending == Ending::Refusal && ++state.refusalsSinceSuccess >= settings_.refusalsForBan && !state.banned) {
    state.banned = true;
    news = BannedLine(host, result);
  }
  std::chrono::milliseconds wait = std::max(settings_.pause, Backoff(state.failuresInRow));
  if (state.banned) {
    wait = std::max(wait, settings_.bannedPause);
  }
  state.nextStart = end + wait;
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
  std::lock_guard lock(mutex_);
  auto found = hosts_.find(PacedHostOf(host));
  const PacingClock::TimePoint now = clock_.Now();
  // 0 is no limit.
  auto left = [&](int limit, std::chrono::steady_clock::duration window) {
    if (limit <= 0) {
      return INT_MAX;
    }
    const std::size_t used = found == hosts_.end() ? 0 : StartsWithin(found->second, now, window);
    return std::max(0, limit - static_cast<int>(used));
  };
  return std::min(left(settings_.perMinute, kMinute), left(settings_.perFiveMinutes, kFiveMinutes));
}

bool HostPacer::IsBanned(std::string_view host) const {
  std::lock_guard lock(mutex_);
  auto found = hosts_.find(PacedHostOf(host));
  return found != hosts_.end() && found->second.banned;
}

}  // namespace kestrova
