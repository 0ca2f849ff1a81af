#pragma once
// A pinger for tests that build the whole program: every ping is answered at
// once with the same echo time, so the line speed test neither waits nor
// reaches out.
#include <chrono>
#include <string>

#include "common/Ping.h"

namespace kestrova::test {

class FixedPinger final : public Pinger {
 public:
  explicit FixedPinger(int echoMilliseconds) : echo_(echoMilliseconds) {}
  int EchoMilliseconds(const std::string&, int, std::chrono::milliseconds) override { return echo_; }
  PingMethod LastMethod() const override { return PingMethod::TcpConnect; }

 private:
  int echo_;
};

// Echo times for FixedPinger: no line answers, or every line answers at once.
inline constexpr int kNoEcho = -1;
inline constexpr int kQuickEcho = 1;

}  // namespace kestrova::test
