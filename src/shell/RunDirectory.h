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
// missing "data" there is a broken installation, which start-up reports.
// False when the folder could not be made.
bool PrepareRunDirectory(const std::filesystem::path& runDirectory);

// $XDG_DATA_HOME/kestrova, else ~/.local/share/kestrova.
std::filesystem::path UserDataFolder();

}  // namespace kestrova
