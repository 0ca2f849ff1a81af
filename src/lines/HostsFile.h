#pragma once
// The "HOST" label opens the system's hosts file, where users pin the line
// host names to addresses.
#include <filesystem>

#include "shell/Platform.h"

namespace kestrova {

inline const std::filesystem::path kSystemHostsFile = "/etc/hosts";

void OpenHostsFile(Platform& platform, const std::filesystem::path& hostsFile = kSystemHostsFile);

}  // namespace kestrova
