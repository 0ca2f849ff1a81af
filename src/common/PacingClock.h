#pragma once
// The time a pacer runs on: a monotonic "now" and a wait until a moment that
// a notification can end early. Tests put a manual clock in its place so the
// pacing arithmetic is checked without sleeping.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kestrova {

// The windows of a family's budget: East Money's minute and five minutes,
// with two seconds to spare for the time a request takes to arrive.
inline constexpr std::chrono::seconds kBudgetMinute{62};
inline constexpr std::chrono::seconds kBudgetFiveMinutes{302};

class PacingClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~PacingClock() = default;
  virtual TimePoint Now() const = 0;
  // Waits until `until` or a notification of `wake`, whichever is first; the
  // caller holds `lock` and checks its condition again afterwards.
  virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, TimePoint until) = 0;
};

class SteadyPacingClock final : public PacingClock {
 public:
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, TimePoint until) override {
    wake.wait_until(lock, until);
  }
};

}  // namespace kestrova
