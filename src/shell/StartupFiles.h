#pragma once
// Files the program needs before its window works: the empty announcement
// database and the desktop launcher.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

inline constexpr char kMissingFilesTitle[] = "kestra 缺少必须文件";
// Names what truly repairs the installation: the installing command, which
// prepares the run directory, or a fresh folder the program prepares itself.
inline constexpr char kMissingFilesText[] =
    "数据库文件没有找到,请将软件解压出来才能使用。运行目录中缺少 data 文件夹：请在 Kestrova 的软件目录中运行 "
    "scripts/run 重新安装（它会准备好运行目录），或用 --run-dir 指定一个新的空文件夹。";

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

// One argument of a desktop entry's Exec key: quoted, with " ` $ \ escaped
// for the quoting and % doubled, then written as a string value.
std::string DesktopExecArgument(std::string_view argument);
// A desktop entry string value: \ \n \t \r escaped.
std::string DesktopStringValue(std::string_view text);

// Writes (replacing) "<name>.desktop" in `desktopFolder` that starts
// `executable` on `runDirectory` (with --run-dir, working in that folder).
// False when it cannot be written.
bool WriteDesktopLauncher(const std::filesystem::path& desktopFolder, const std::string& name,
                          const std::filesystem::path& executable, const std::filesystem::path& runDirectory);

}  // namespace kestrova
