#pragma once
// kestrova-watch's options.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/MarketTime.h"

namespace kestrova {

struct WatchOptions {
  std::optional<std::filesystem::path> runDirectory;
  std::optional<MarketTime> clockStart;
  bool once = false;
  bool help = false;
  std::string error;
};

WatchOptions ParseWatchOptions(const std::vector<std::string>& arguments);
std::string WatchOptionsHelp();

}  // namespace kestrova
