#pragma once
// Where the program keeps its files: the executable's folder when it can write
// there, else a per-user data folder; `--run-dir` overrides both.
#include <filesystem>
#include <optional>

namespace kestrova {

std::filesystem::path ChooseRunDirectory(const std::filesystem::path& executableFolder,
                                         const std::optional<std::filesystem::path>& requested);

// $XDG_DATA_HOME/kestrova, else ~/.local/share/kestrova.
std::filesystem::path UserDataFolder();

}  // namespace kestrova
