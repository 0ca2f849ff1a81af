#include "dataservice/RefreshPlan.h"

#include <algorithm>

namespace kestrova::dataservice {

namespace {
constexpr int kMaxDoublings = 5;
}

bool InTradingHours(MarketTime now) {
  // InTimeWindow already leaves Saturday out; Sunday has no session either.
  return Split(now).weekday != 0 && InTimeWindow(now, "09:15", "15:05");
}

bool RefreshPlan::Due(MarketTime now, bool storeEmpty) const {
  if (!storeEmpty && !InTradingHours(now)) {
    return false;
  }
  return !lastAttempt_ || now - *lastAttempt_ >= CurrentInterval() || now < *lastAttempt_;
}

void RefreshPlan::Record(MarketTime when, bool success) {
  lastAttempt_ = when;
  failuresInRow_ = success ? 0 : failuresInRow_ + 1;
}

std::chrono::milliseconds RefreshPlan::CurrentInterval() const {
  return interval_ * (1 << std::min(failuresInRow_, kMaxDoublings));
}

}  // namespace kestrova::dataservice
