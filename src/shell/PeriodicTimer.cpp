#include "shell/PeriodicTimer.h"

namespace kestrova {

void PeriodicTimer::Start(std::chrono::milliseconds period, std::function<void()> tick) {
  Stop();
  std::lock_guard lock(mutex_);
  stop_ = false;
  running_ = true;
  thread_ = std::thread([this, period, tick = std::move(tick)] {
    std::unique_lock wait(mutex_);
    auto next = std::chrono::steady_clock::now() + period;
    while (!wake_.wait_until(wait, next, [this] { return stop_; })) {
      wait.unlock();
      tick();
      wait.lock();
      next += period;
      auto now = std::chrono::steady_clock::now();
      if (next < now) {
        next = now + period;  // a long tick skips the periods it overran
      }
    }
  });
}

void PeriodicTimer::Stop() {
  std::thread finishing;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    running_ = false;
    finishing = std::move(thread_);
  }
  wake_.notify_all();
  if (finishing.joinable() && finishing.get_id() != std::this_thread::get_id()) {
    finishing.join();
  } else if (finishing.joinable()) {
    finishing.detach();
  }
}

bool PeriodicTimer::Running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

}  // namespace kestrova
