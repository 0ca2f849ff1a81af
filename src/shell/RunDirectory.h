#pragma once
// Where the program keeps its files: the executable's folder when it can write
// there, else a per-user data folder; `--run-dir` overrides both.
#include <filesystem>
#include <optional>

namespace kestrova {

// The run directory to use; nothing is created here.
std::filesystem::path ChooseRunDirectory(const std::filesystem::path& executableFolder,
                                         const std::optional<std::filesystem::path>& requested);

// A first start: a run directory that does not exist yet, or exists and is
// empty, is made with its "data" folder, so the announcement database can be
// written there. A folder that already holds other files is left as it is: a
// missing "data" there is a broken installation, which start-up reports;
// only the per-user data folder, the program's own, always gets its "data".
// False when the folder could not be made.
bool PrepareRunDirectory(const std::filesystem::path& runDirectory);

// $XDG_DATA_HOME/kestrova, else ~/.local/share/kestrova.
std::filesystem::path UserDataFolder();

// Where every Kestrova process of this user on this machine meets: the East
// Money pacing they share and the one embedded data service. The user data
// folder, or $KESTROVA_SHARED_DIR when set (a benchmark's or a test's
// processes keep to their own).
std::filesystem::path UserSharedFolder();

// An installed program: the executable sits in a "bin" folder beside
// "share/kestrova" (the package's layout, /usr/bin and /usr/share/kestrova).
// Such a program keeps its files in the user's data folder, finds its
// shipped files in share/kestrova and leaves start-up launchers to the menu
// entry the package installs.
bool IsInstalledProgram(const std::filesystem::path& executableFolder);

// Where the files shipped with the program (welcome.html) are: share/kestrova
// when installed, else the executable's folder.
std::filesystem::path ShippedFilesFolder(const std::filesystem::path& executableFolder);

}  // namespace kestrova
