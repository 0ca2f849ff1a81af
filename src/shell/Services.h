#pragma once
// The ports every subsystem reaches the outside through, bundled and passed by
// reference. A test builds its own with fakes.
#include <filesystem>

namespace kestrova {

class Clock;
struct Endpoints;
class HostPacer;
class Platform;
class WebFetch;
class Shell;
class Workers;

struct Services {
  const Clock& clock;
  Platform& platform;
  Workers& workers;
  Shell& shell;
  const WebFetch& web;
  // Every request to East Money goes through it (one at a time per host).
  HostPacer& eastMoney;
  const Endpoints& endpoints;
  std::filesystem::path runDirectory;
};

}  // namespace kestrova
