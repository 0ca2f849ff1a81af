#pragma once
// The package an installed program is updated with: the package manager owns
// an installed program's files, so the program only fetches the package into
// the user's own folder and tells the user the command that installs it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "updater/UpdateOffer.h"

namespace kestrova {

// The offer names the package's SHA-256 (64 hex digits).
bool HasPackageChecksum(const UpdateOffer& offer);

// "kestrova_<version>_<architecture>.deb"; none when the version could not
// stand in a file name as it is (a path separator, a leading dot, a blank,
// anything but letters, digits and . + ~ -), since the manifest's text
// would otherwise pick where the file goes.
std::optional<std::string> PackageFileName(std::string_view version);

// Why an installed program does not download the offer's package, as the log
// line that says so; empty when it may.
std::string PackageRefusal(const UpdateOffer& offer);

// One word for a POSIX shell: as it is when it holds nothing the shell would
// read, else in single quotes.
std::string ShellQuoted(std::string_view word);

// The command the user runs to install the downloaded package.
std::string InstallCommand(const std::filesystem::path& package);

}  // namespace kestrova
