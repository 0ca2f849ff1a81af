#include "common/HostPacer.h"

#include <algorithm>

namespace kestrova {

namespace {

enum class Ending { Success, Failure, Refusal };

Ending EndingOf(const FetchResult& result) {
  if (result.status == 403 || result.status == 429) {
    return Ending::Refusal;
  }
  return result.ok && result.status >= 200 && result.status < 300 ? Ending::Success : Ending::Failure;
}

std::string BannedLine(const std::string& host, int status) {
  return "东方财富接口访问受限（" + host + "，HTTP " + std::to_string(status) + "），已放慢请求频率";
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

HostPacer::HostPacer(const WebFetch& web, PacingSettings settings, Reporter report)
    : send_([&web](const ServiceRequest& request) { return Send(web, request); }),
      settings_(settings),
      report_(std::move(report)),
      clock_(steadyClock_) {}

HostPacer::HostPacer(Sender send, PacingSettings settings, Reporter report, PacingClock& clock)
    : send_(std::move(send)), settings_(settings), report_(std::move(report)), clock_(clock) {}

FetchResult HostPacer::PacedSend(const ServiceRequest& request) {
  const std::string host = PacedHostOf(request.request.url);
  if (host.empty()) {
    return Cancelled() ? FetchResult{} : send_(request);
  }
  std::unique_lock lock(mutex_);
  HostState& state = hosts_[host];  // map nodes stay where they are
  const unsigned long long ticket = state.nextTicket++;
  while (true) {
    if (cancelled_) {
      return {};
    }
    if (ticket != state.nowServing || state.inFlight) {
      wake_.wait(lock);
      continue;
    }
    if (clock_.Now() >= state.nextStart) {
      break;
    }
    clock_.WaitUntil(lock, wake_, state.nextStart);
  }
  state.inFlight = true;
  lock.unlock();

  FetchResult result = send_(request);

  lock.lock();
  std::string news = Settle(state, host, result, clock_.Now());
  state.inFlight = false;
  ++state.nowServing;
  lock.unlock();
  wake_.notify_all();
  if (!news.empty() && report_) {
    report_(news);
  }
  return result;
}

std::string HostPacer::Settle(HostState& state, const std::string& host, const FetchResult& result,
                              PacingClock::TimePoint end) const {
  Ending ending = EndingOf(result);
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
    news = BannedLine(host, result.status);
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

bool HostPacer::Cancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

bool HostPacer::IsBanned(std::string_view host) const {
  std::lock_guard lock(mutex_);
  auto found = hosts_.find(PacedHostOf(host));
  return found != hosts_.end() && found->second.banned;
}

}  // namespace kestrova
