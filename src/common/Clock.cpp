#include "common/Clock.h"

namespace kestrova {

namespace {
MarketTime RealNow() {
  return MarketTimeFromUtc(std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()));
}
}  // namespace

void SystemClock::ShiftTo(MarketTime start) {
  shift_.store((start - RealNow()).count());
}

MarketTime SystemClock::Now() const {
  return RealNow() + std::chrono::milliseconds{shift_.load()};
}

}  // namespace kestrova
