#pragma once
// The announcement database file is checked before the store opens it: a
// damaged or foreign file would open without complaint and then fail every
// statement, so every alert would stop in silence, start after start.
#include <filesystem>
#include <optional>
#include <string>

namespace kestrova {

enum class StoreFileState {
  Sound,       // the stann table with its columns, and quick_check says ok
  Damaged,     // not a database, corrupt, or without the table and columns
  Unreadable,  // cannot tell now (cannot open, locked, I/O error): left alone
};

struct StoreFileCheck {
  StoreFileState state = StoreFileState::Sound;
  std::string reason;  // for the log, when not sound
};

// Opens the file at `path` without changing it and checks it.
StoreFileCheck CheckStoreFile(const std::filesystem::path& path);

// Renames the file, and its -wal and -shm companions, to
// "<name>.damaged-<stamp>" beside it ("-2", "-3" ... when taken), so nothing
// of it is lost. The new path of the file, or none when it could not move.
std::optional<std::filesystem::path> MoveStoreFileAside(const std::filesystem::path& path, const std::string& stamp);

}  // namespace kestrova
