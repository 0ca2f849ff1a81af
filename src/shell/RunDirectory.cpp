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

std::filesystem::path UserSharedFolder() {
  const char* shared = std::getenv("KESTROVA_SHARED_DIR");
  return shared != nullptr && *shared != '\0' ? std::filesystem::path(shared) : UserDataFolder();
}

bool IsInstalledProgram(const std::filesystem::path& executableFolder) {
  std::error_code ec;
  return executableFolder.filename() == "bin" &&
         std::filesystem::is_directory(executableFolder.parent_path() / "share" / "kestrova", ec);
}

std::filesystem::path ShippedFilesFolder(const std::filesystem::path& executableFolder) {
  return IsInstalledProgram(executableFolder) ? executableFolder.parent_path() / "share" / "kestrova"
                                              : executableFolder;
}

std::filesystem::path ChooseRunDirectory(const std::filesystem::path& executableFolder,
                                         const std::optional<std::filesystem::path>& requested) {
  std::error_code ec;
  if (requested) {
    std::filesystem::path absolute = std::filesystem::absolute(*requested, ec);
    return ec ? *requested : absolute;
  }
  // An installed program's folder is shared by every user (and writable by
  // root): never a run directory.
  if (!IsInstalledProgram(executableFolder) && ::access(executableFolder.c_str(), W_OK) == 0) {
    return executableFolder;
  }
  return UserDataFolder();
}

bool PrepareRunDirectory(const std::filesystem::path& runDirectory) {
  std::error_code ec;
  bool isNew = !std::filesystem::exists(runDirectory, ec);
  // The per-user data folder is the program's own: a user may well have put
  // an endpoints.ini there before the first start, and that is no broken
  // installation.
  const bool ownFolder = runDirectory == UserDataFolder();
  if (!isNew && !ownFolder &&
      !(std::filesystem::is_directory(runDirectory, ec) && std::filesystem::is_empty(runDirectory, ec))) {
    return std::filesystem::is_directory(runDirectory, ec);
  }
  std::filesystem::create_directories(runDirectory / "data", ec);
  return !ec;
}

}  // namespace kestrova
