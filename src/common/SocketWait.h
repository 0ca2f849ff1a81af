#pragma once
// Waiting on one socket in short slices, so a wait that may last seconds
// (an echo that never comes back, a connect to a dead host) still gives up
// promptly when the program shuts down.
#include <atomic>
#include <chrono>

namespace kestrova {

enum class SocketWaitResult { Ready, TimedOut, Cancelled, Failed };

// Waits until the socket reports one of the poll `events`, `timeout` passes,
// or `cancelled` is set (seen within one slice, 50 ms).
SocketWaitResult WaitOnSocket(int fd, short events, std::chrono::milliseconds timeout,
                              const std::atomic<bool>& cancelled);

}  // namespace kestrova
