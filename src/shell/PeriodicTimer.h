#pragma once
// A repeating timer on a thread of its own: the 30-second refresh tick and
// the monitors' polling. Stopping wakes it at once, so shutdown never waits
// for a period to run out.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace kestrova {

class PeriodicTimer {
 public:
  PeriodicTimer() = default;
  PeriodicTimer(const PeriodicTimer&) = delete;
  PeriodicTimer& operator=(const PeriodicTimer&) = delete;
  ~PeriodicTimer() { Stop(); }

  // (Re)starts the timer; the first tick comes one period from now.
  void Start(std::chrono::milliseconds period, std::function<void()> tick);
  void Stop();
  bool Running() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
  bool stop_ = false;
  bool running_ = false;
};

}  // namespace kestrova
