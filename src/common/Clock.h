#pragma once
// The clock port: every time rule asks it for "now" on the market's wall clock,
// so tests can stand at "Friday 15:00:20" without sleeping.
#include <atomic>
#include <chrono>

#include "common/MarketTime.h"

namespace kestrova {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual MarketTime Now() const = 0;
};

// The machine's clock converted to market time, optionally shifted so that a
// user can try the trading-day schedule at any hour (it runs on from there).
class SystemClock final : public Clock {
 public:
  SystemClock() = default;
  // The clock reads `start` now and advances in real time from it.
  void ShiftTo(MarketTime start);
  bool IsShifted() const { return shift_.load() != 0; }
  MarketTime Now() const override;

 private:
  std::atomic<long long> shift_{0};  // milliseconds
};

// A clock that stands still until a test sets or advances it.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(MarketTime start = MakeMarketTime(2026, 12, 14, 9, 30, 0)) : now_(start.time_since_epoch().count()) {}
  void Set(MarketTime t) { now_.store(t.time_since_epoch().count()); }
  void Advance(std::chrono::milliseconds d) { now_.fetch_add(d.count()); }
  MarketTime Now() const override { return MarketTime{std::chrono::milliseconds{now_.load()}}; }

 private:
  std::atomic<long long> now_;
};

}  // namespace kestrova
