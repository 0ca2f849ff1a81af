#include "riskboard/DelistCountdownSchedule.h"

#include <cstdio>

#include "common/Clock.h"
#include "shell/Workers.h"

namespace kestrova {

namespace {

bool IsWeekday(MarketTime t) {
  const int weekday = Split(t).weekday;
  return weekday >= 1 && weekday <= 5;
}

std::string DayText(MarketTime t) {
  const DateTimeParts p = Split(t);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", p.year, p.month, p.day);
  return text;
}

}  // namespace

std::string ExpectedCountdownDay(MarketTime now) {
  if (IsWeekday(now) && InTimeWindow(now, "15:05", "24:00")) {
    return DayText(now);
  }
  MarketTime day = std::chrono::floor<std::chrono::days>(now);
  do {
    day -= std::chrono::days(1);
  } while (!IsWeekday(day));
  return DayText(day);
}

DelistCountdownSchedule::~DelistCountdownSchedule() {
  Stop();
  // The worker reaches into this object until it ends.
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return !running_; });
}

void DelistCountdownSchedule::Start() {
  Tick();
  timer_.Start(kTick, [this] { Tick(); });
}

void DelistCountdownSchedule::Stop() {
  timer_.Stop();
}

bool DelistCountdownSchedule::FetchDue(MarketTime now) {
  if (latest_.Get()->day >= ExpectedCountdownDay(now)) {
    return false;
  }
  if (lastRead_ && now - *lastRead_ < kRetry) {
    return false;
  }
  lastRead_ = now;
  return true;
}

void DelistCountdownSchedule::Tick() {
  bool fetch = false;
  {
    std::lock_guard lock(mutex_);
    if (running_) {
      return;
    }
    fetch = FetchDue(services_.clock.Now());
    running_ = true;
  }
  const bool started = services_.workers.Start("delist countdowns", [this, fetch] {
    Look(fetch);
    std::lock_guard lock(mutex_);
    running_ = false;
    idle_.notify_all();
  });
  if (!started) {
    std::lock_guard lock(mutex_);
    running_ = false;
    idle_.notify_all();
  }
}

DelistCountdowns DelistCountdownSchedule::Current() {
  if (hooks_.read && latest_.Get()->day < ExpectedCountdownDay(services_.clock.Now())) {
    DelistCountdowns answer = ReadDelistCountdowns(hooks_.read());
    if (!answer.day.empty() && answer.day >= latest_.Get()->day) {
      latest_.Set(std::move(answer));
    }
  }
  return *latest_.Get();
}

void DelistCountdownSchedule::Look(bool fetch) {
  if (fetch && hooks_.read) {
    DelistCountdowns answer = ReadDelistCountdowns(hooks_.read());
    // A failed or empty answer keeps what the panel shows.
    if (!answer.day.empty()) {
      latest_.Set(std::move(answer));
    }
  }
  if (hooks_.followedCodes && (!hooks_.alertsOn || hooks_.alertsOn())) {
    const std::set<std::string> followed = hooks_.followedCodes();
    alerts_.Check(*latest_.Get(), alertCounts_, [&followed](const std::string& code) { return followed.contains(code); });
  }
}

}  // namespace kestrova
