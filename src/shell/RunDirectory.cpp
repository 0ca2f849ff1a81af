#include "shell/RunDirectory.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace kestrova {

std::filesystem::path UserDataFolder() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && *dataHome != '\0') {
    return std::filesystem::path(dataHome) / "kestrova";
  }
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home != nullptr ? home : "/tmp") / ".local" / "share" / "kestrova";
}

std::filesystem::path ChooseRunDirectory(const std::filesystem::path& executableFolder,
                                         const std::optional<std::filesystem::path>& requested) {
  std::error_code ec;
  if (requested) {
    std::filesystem::create_directories(*requested, ec);
    return std::filesystem::absolute(*requested, ec);
  }
  if (::access(executableFolder.c_str(), W_OK) == 0) {
    return executableFolder;
  }
  std::filesystem::path folder = UserDataFolder();
  std::filesystem::create_directories(folder, ec);
  return folder;
}

}  // namespace kestrova
