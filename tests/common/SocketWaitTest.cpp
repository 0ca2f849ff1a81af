// Waits on sockets that end promptly on shutdown, and the pinger built on them.
#include "common/SocketWait.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>

#include "common/Ping.h"

namespace kestrova {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// A connected pair of sockets; nothing is readable until written.
struct SocketPair {
  SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
  ~SocketPair() {
    close(fds[0]);
    close(fds[1]);
  }
  int fds[2] = {-1, -1};
};

// A TCP port listening on loopback, for the pinger's connect fallback where
// ICMP is not allowed.
struct LoopbackListener {
  LoopbackListener() {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(fd, 4), 0);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  ~LoopbackListener() { close(fd); }
  int fd = -1;
  int port = 0;
};

TEST(SocketWaitTest, EndsOnReadinessTimeOutOrCancel) {
  struct Case {
    const char* name;
    bool readable;
    bool cancelled;
    std::chrono::milliseconds timeout;
    SocketWaitResult expected;
    std::chrono::milliseconds atLeast;
  };
  for (const Case& c : {Case{"readable", true, false, 30s, SocketWaitResult::Ready, 0ms},
                        Case{"silent", false, false, 120ms, SocketWaitResult::TimedOut, 120ms},
                        Case{"cancelled first", true, true, 30s, SocketWaitResult::Cancelled, 0ms}}) {
    SocketPair pair;
    if (c.readable) {
      ASSERT_EQ(write(pair.fds[1], "x", 1), 1);
    }
    std::atomic<bool> cancelled{c.cancelled};
    Steady::time_point started = Steady::now();
    EXPECT_EQ(WaitOnSocket(pair.fds[0], POLLIN, c.timeout, cancelled), c.expected) << c.name;
    auto elapsed = Steady::now() - started;
    EXPECT_GE(elapsed, c.atLeast) << c.name;
    EXPECT_LT(elapsed, c.atLeast + 1s) << c.name;
  }
}

TEST(SocketWaitTest, CancelFromAnotherThreadEndsALongWait) {
  SocketPair pair;
  std::atomic<bool> cancelled{false};
  auto waiting = std::async(std::launch::async, [&] { return WaitOnSocket(pair.fds[0], POLLIN, 30s, cancelled); });
  cancelled.store(true);
  ASSERT_EQ(waiting.wait_for(1s), std::future_status::ready);
  EXPECT_EQ(waiting.get(), SocketWaitResult::Cancelled);
}

TEST(PingerCancelTest, CancelledPingerAnswersMinusOneAtOnce) {
  LoopbackListener listener;
  SystemPinger pinger;
  EXPECT_GE(pinger.EchoMilliseconds("127.0.0.1", listener.port, 5s), 0) << "loopback answers before the cancel";
  pinger.Cancel();
  Steady::time_point started = Steady::now();
  EXPECT_EQ(pinger.EchoMilliseconds("127.0.0.1", listener.port, 30s), -1);
  EXPECT_LT(Steady::now() - started, 1s);
}

}  // namespace
}  // namespace kestrova
