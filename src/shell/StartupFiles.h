#pragma once
// Files the program needs before its window works: the empty announcement
// database and the desktop launcher.
#include <filesystem>
#include <optional>
#include <string>

namespace kestrova {

inline constexpr char kMissingFilesTitle[] = "kestra 缺少必须文件";
inline constexpr char kMissingFilesText[] =
    "数据库文件没有找到,请将软件解压出来才能使用。请到 https://kestrova.example.com/download 下载完整的软件包重新解压。";

// data/stann.db under the run directory.
std::filesystem::path AnnouncementDatabasePath(const std::filesystem::path& runDirectory);

enum class TemplateResult { AlreadyThere, Written, Failed };

// Writes the empty announcement database (table stann, WAL, page size 1024,
// UTF-8) when no regular file is at `path`. The folder is not created: a
// missing folder is a broken installation. The file is built beside its final
// place and renamed, so a half-written database never stands there.
TemplateResult EnsureTemplateDatabase(const std::filesystem::path& path);

// The folder desktop launchers go in: XDG_DESKTOP_DIR from
// ~/.config/user-dirs.dirs, else ~/Desktop; none when it does not exist.
std::optional<std::filesystem::path> FindDesktopFolder();

// Writes (replacing) "<name>.desktop" in `desktopFolder` that starts
// `executable` in `workingFolder`. False when it cannot be written.
bool WriteDesktopLauncher(const std::filesystem::path& desktopFolder, const std::string& name,
                          const std::filesystem::path& executable, const std::filesystem::path& workingFolder);

}  // namespace kestrova
