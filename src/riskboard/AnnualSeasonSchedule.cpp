#include "riskboard/AnnualSeasonSchedule.h"

#include "shell/Workers.h"

namespace kestrova {

AnnualSeasonSchedule::~AnnualSeasonSchedule() {
  Stop();
  // The worker reaches into this object until it ends.
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return !running_; });
}

void AnnualSeasonSchedule::Start() {
  Tick();
  timer_.Start(kTick, [this] { Tick(); });
}

void AnnualSeasonSchedule::Stop() {
  timer_.Stop();
}

bool AnnualSeasonSchedule::ReadDue(MarketTime now) {
  const MarketTime evening = std::chrono::floor<std::chrono::days>(now) + kEveningRead;
  const bool due = !lastRead_ || now - *lastRead_ >= kReadEvery || (*lastRead_ < evening && now >= evening);
  if (due) {
    lastRead_ = now;
  }
  return due;
}

void AnnualSeasonSchedule::Tick() {
  bool read = false;
  {
    std::lock_guard lock(mutex_);
    if (running_) {
      return;
    }
    read = ReadDue(services_.clock.Now());
    running_ = true;
  }
  auto done = [this] {
    std::lock_guard lock(mutex_);
    running_ = false;
    idle_.notify_all();
  };
  if (!services_.workers.Start("annual season alerts", [this, read, done] {
        Look(read);
        done();
      })) {
    done();
  }
}

void AnnualSeasonSchedule::LookNow() {
  bool read = false;
  {
    std::lock_guard lock(mutex_);
    read = ReadDue(services_.clock.Now());
  }
  Look(read);
}

std::shared_ptr<const AnnualSeasonAnswer> AnnualSeasonSchedule::Latest() const {
  std::lock_guard lock(mutex_);
  return latest_;
}

void AnnualSeasonSchedule::Look(bool read) {
  if (read && hooks_.read) {
    AnnualSeasonAnswer answer = ReadAnnualSeasonAnswer(hooks_.read());
    // A failed or empty answer keeps the last one.
    if (!answer.period.empty()) {
      auto fresh = std::make_shared<const AnnualSeasonAnswer>(std::move(answer));
      std::lock_guard lock(mutex_);
      latest_ = std::move(fresh);
    }
  }
  if (hooks_.followedCodes && (!hooks_.alertsOn || hooks_.alertsOn())) {
    const std::set<std::string> followed = hooks_.followedCodes();
    alerts_.Check(*Latest(), services_.clock.Now(),
                  [&followed](const std::string& code) { return followed.contains(code); });
  }
}

}  // namespace kestrova
