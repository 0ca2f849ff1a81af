#include "announce/AlertNotices.h"

#include <cstdio>

#include "common/MarketTime.h"

namespace kestrova {

void AlertPause::PauseFor(std::chrono::minutes length) {
  std::lock_guard lock(mutex_);
  until_ = clock_.Now() + length;
}

void AlertPause::Resume() {
  std::lock_guard lock(mutex_);
  until_.reset();
}

bool AlertPause::Paused() const {
  std::lock_guard lock(mutex_);
  return until_ && clock_.Now() < *until_;
}

std::optional<std::string> AlertPause::PausedUntilText() const {
  std::lock_guard lock(mutex_);
  if (!until_ || clock_.Now() >= *until_) {
    return std::nullopt;
  }
  DateTimeParts parts = Split(*until_);
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", parts.hour % 24, parts.minute % 60);
  return std::string(text);
}

}  // namespace kestrova
