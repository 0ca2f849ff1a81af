#include "common/SocketWait.h"

#include <poll.h>

#include <algorithm>

namespace kestrova {

namespace {
constexpr std::chrono::milliseconds kSlice{50};
}

SocketWaitResult WaitOnSocket(int fd, short events, std::chrono::milliseconds timeout,
                              const std::atomic<bool>& cancelled) {
  using Steady = std::chrono::steady_clock;
  const Steady::time_point deadline = Steady::now() + timeout;
  while (!cancelled.load()) {
    // Rounded up: poll() counts whole milliseconds and must not end early.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Steady::now());
    if (left.count() <= 0) {
      return SocketWaitResult::TimedOut;
    }
    pollfd waiting{fd, events, 0};
    int ready = poll(&waiting, 1, static_cast<int>(std::min(left, kSlice).count()));
    if (ready > 0) {
      return SocketWaitResult::Ready;
    }
    if (ready < 0) {
      return SocketWaitResult::Failed;
    }
  }
  return SocketWaitResult::Cancelled;
}

}  // namespace kestrova
