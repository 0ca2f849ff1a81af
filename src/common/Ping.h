#pragma once
// Echo time to a host, for the line speed test. ICMP echo through an
// unprivileged ping socket where the system allows it, a raw socket where the
// process may open one, else the time a TCP connection to the line's port
// takes.
#include <atomic>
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
  // For shutdown: measurements under way give up, later ones fail at once.
  virtual void Cancel() {}
};

class SystemPinger final : public Pinger {
 public:
  int EchoMilliseconds(const std::string& host, int tcpPort, std::chrono::milliseconds timeout) override;
  PingMethod LastMethod() const override { return lastMethod_; }

  // For shutdown: a measurement waiting for its answer gives up within a
  // fraction of a second with -1, and later ones return -1 at once. Name
  // resolution itself cannot be interrupted. Safe to call from any thread.
  void Cancel() override { cancelled_.store(true); }

 private:
  PingMethod lastMethod_ = PingMethod::IcmpDatagram;
  std::atomic<bool> cancelled_{false};
};

}  // namespace kestrova
