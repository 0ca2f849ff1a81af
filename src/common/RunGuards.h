#pragma once
// Running flags that clear themselves: whatever way a job leaves its scope
// (return or exception), the flag is down again, so one failure can never
// stop a job for the rest of the session.
#include <atomic>
#include <utility>

namespace kestrova {

// Claims `flag` when it is down; releases it on destruction when it claimed.
class ExclusiveRun {
 public:
  explicit ExclusiveRun(std::atomic<bool>& flag) : flag_(flag), claimed_(!flag.exchange(true)) {}
  ExclusiveRun(const ExclusiveRun&) = delete;
  ExclusiveRun& operator=(const ExclusiveRun&) = delete;
  ~ExclusiveRun() {
    if (claimed_) {
      flag_.store(false);
    }
  }

  // False when another run holds the flag: the caller skips.
  bool Claimed() const { return claimed_; }

 private:
  std::atomic<bool>& flag_;
  bool claimed_;
};

// Runs `action` when the scope ends, however it ends.
template <typename Action>
class ScopeExit {
 public:
  explicit ScopeExit(Action action) : action_(std::move(action)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() { action_(); }

 private:
  Action action_;
};

}  // namespace kestrova
