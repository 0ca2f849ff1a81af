#pragma once
// Whole-file rewrites go to a temporary file in the same folder that is then
// renamed over the old one, so a crash never leaves half a file.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// `mode` is the new file's permission bits (0600 for a file only its owner
// may read).
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, int mode = 0644);

// Removes the temporary files of writes that never finished in `folder`
// (not in its subfolders): "<file>.tmp.<pid>.<n>" of a process that no longer
// runs, left by a crash between writing and renaming. A live writer's file is
// left alone. Returns how many were removed.
int RemoveStaleTempFiles(const std::filesystem::path& folder);

// The whole file, or nothing when it cannot be read (or is not a regular file).
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

}  // namespace kestrova
