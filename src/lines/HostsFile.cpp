#include "lines/HostsFile.h"

#include <system_error>

namespace kestrova {

void OpenHostsFile(Platform& platform, const std::filesystem::path& hostsFile) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(hostsFile, ec)) {
    platform.OpenFile(hostsFile.string());
  } else {
    platform.ShowMessage("HOST不存在", "HOST路径不存在，可能系统没安装在C:盘");
  }
}

}  // namespace kestrova
