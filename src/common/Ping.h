#pragma once
// Echo time to a host, for the line speed test. ICMP echo through an
// unprivileged ping socket where the system allows it, a raw socket where the
// process may open one, else the time a TCP connection to the line's port
// takes.
#include <chrono>
#include <string>

namespace kestrova {

enum class PingMethod { IcmpDatagram, IcmpRaw, TcpConnect };

class Pinger {
 public:
  virtual ~Pinger() = default;
  // Milliseconds, or -1 when the name does not resolve, the request fails or
  // no answer arrives within `timeout`.
  virtual int EchoMilliseconds(const std::string& host, int tcpPort, std::chrono::milliseconds timeout) = 0;
  // How the last measurement was taken.
  virtual PingMethod LastMethod() const = 0;
};

class SystemPinger final : public Pinger {
 public:
  int EchoMilliseconds(const std::string& host, int tcpPort, std::chrono::milliseconds timeout) override;
  PingMethod LastMethod() const override { return lastMethod_; }

 private:
  PingMethod lastMethod_ = PingMethod::IcmpDatagram;
};

}  // namespace kestrova
