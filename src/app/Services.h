#pragma once
// The ports every subsystem reaches the outside through, bundled and passed by
// reference. A test builds its own with fakes.
#include <filesystem>

namespace kestrova {

class Clock;
class Platform;
class Shell;
class Workers;

struct Services {
  const Clock& clock;
  Platform& platform;
  Workers& workers;
  Shell& shell;
  std::filesystem::path runDirectory;
};

}  // namespace kestrova
