#include "common/Ping.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "common/SocketWait.h"

namespace kestrova {
namespace {

using PingClock = std::chrono::steady_clock;

std::optional<sockaddr_in> Resolve(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  sockaddr_in address{};
  std::memcpy(&address, found->ai_addr, sizeof address);
  freeaddrinfo(found);
  return address;
}

std::uint16_t Checksum(const void* data, std::size_t length) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 1 < length; i += 2) {
    sum += static_cast<std::uint32_t>(bytes[i] << 8 | bytes[i + 1]);
  }
  if (length % 2 != 0) {
    sum += static_cast<std::uint32_t>(bytes[length - 1] << 8);
  }
  while (sum >> 16) {
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  return htons(static_cast<std::uint16_t>(~sum));
}

int ElapsedMs(PingClock::time_point started) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(PingClock::now() - started).count();
  return static_cast<int>(ms);
}

// One echo over an open ICMP socket; the reply is matched by sequence (the
// kernel matches the identifier of datagram sockets itself).
int Echo(int fd, bool raw, const sockaddr_in& target, std::chrono::milliseconds timeout,
         const std::atomic<bool>& cancelled) {
  static std::uint16_t sequence = 0;
  icmphdr request{};
  request.type = ICMP_ECHO;
  request.un.echo.id = htons(static_cast<std::uint16_t>(::getpid()));
  request.un.echo.sequence = htons(++sequence);
  request.checksum = Checksum(&request, sizeof request);
  auto started = PingClock::now();
  if (sendto(fd, &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&target), sizeof target) < 0) {
    return -1;
  }
  while (true) {
    int left = static_cast<int>(timeout.count()) - ElapsedMs(started);
    if (left <= 0) {
      return -1;
    }
    if (WaitOnSocket(fd, POLLIN, std::chrono::milliseconds(left), cancelled) != SocketWaitResult::Ready) {
      return -1;
    }
    char buffer[1500];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    ssize_t got = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (got <= 0) {
      continue;
    }
    std::size_t offset = 0;
    if (raw) {
      offset = static_cast<std::size_t>((reinterpret_cast<iphdr*>(buffer)->ihl) * 4);
    }
    if (static_cast<std::size_t>(got) < offset + sizeof(icmphdr)) {
      continue;
    }
    icmphdr reply{};
    std::memcpy(&reply, buffer + offset, sizeof reply);
    if (reply.type == ICMP_ECHOREPLY && reply.un.echo.sequence == request.un.echo.sequence &&
        from.sin_addr.s_addr == target.sin_addr.s_addr) {
      return ElapsedMs(started);
    }
  }
}

int TcpConnectTime(sockaddr_in target, int port, std::chrono::milliseconds timeout,
                   const std::atomic<bool>& cancelled) {
  target.sin_port = htons(static_cast<std::uint16_t>(port));
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return -1;
  }
  auto started = PingClock::now();
  int result = -1;
  int rc = connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target);
  if (rc == 0) {
    result = ElapsedMs(started);
  } else if (errno == EINPROGRESS) {
    if (WaitOnSocket(fd, POLLOUT, timeout, cancelled) == SocketWaitResult::Ready) {
      int error = 0;
      socklen_t length = sizeof error;
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
      if (error == 0) {
        result = ElapsedMs(started);
      }
    }
  }
  close(fd);
  return result;
}

}  // namespace

int SystemPinger::EchoMilliseconds(const std::string& host, int tcpPort, std::chrono::milliseconds timeout) {
  auto started = PingClock::now();
  if (cancelled_.load()) {
    return -1;
  }
  std::optional<sockaddr_in> target = Resolve(host);
  if (!target) {
    return -1;
  }
  auto left = timeout - std::chrono::duration_cast<std::chrono::milliseconds>(PingClock::now() - started);
  if (left.count() <= 0) {
    return -1;
  }
  for (auto [type, method] : {std::pair{SOCK_DGRAM, PingMethod::IcmpDatagram}, std::pair{SOCK_RAW, PingMethod::IcmpRaw}}) {
    int fd = socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) {
      continue;
    }
    lastMethod_ = method;
    int ms = Echo(fd, type == SOCK_RAW, *target, left, cancelled_);
    close(fd);
    return ms;
  }
  lastMethod_ = PingMethod::TcpConnect;
  return TcpConnectTime(*target, tcpPort, left, cancelled_);
}

}  // namespace kestrova
