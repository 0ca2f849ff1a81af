#pragma once
// A standalone service's key of its own. The built-in salt and account are
// printed in the public source, so anyone could compute the keys of a
// service that keeps them: on its first start the service makes a random
// salt and account, keeps them in its data folder readable by its owner
// only, and tells the owner the lines every desktop needs. With the
// built-in values it answers this machine only.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/Endpoints.h"

namespace kestrova::dataservice {

inline constexpr char kInstallationKeyFileName[] = "service-key.ini";

struct InstallationKey {
  bool made = false;           // made now (first start); on disk once saved
  bool refused = false;        // the file is there but must not be used (error says how to mend it)
  std::filesystem::path file;  // where it is kept
  std::string error;           // it could be neither read nor made
};

// Endpoints with their own salt and account (set in the settings file) keep
// them. Otherwise the installation's key is read from `dataDir`, or made,
// and put into `endpoints`. A made key is written only by SaveInstallationKey,
// once the service is listening: a start that fails leaves no key behind
// that nobody was told of. A key file its group or others can read is
// refused: anyone who read it could compute the day's keys.
InstallationKey ApplyInstallationKey(const std::filesystem::path& dataDir, Endpoints& endpoints);

// Writes a key made by ApplyInstallationKey (owner-only, mode 600, never
// over an existing file). True when there was nothing to write.
bool SaveInstallationKey(InstallationKey& key, const Endpoints& endpoints);

// The "[account]" lines a desktop's endpoints.ini needs for this service.
std::string AccountLines(const Endpoints& endpoints);

// A numeric address of this machine: 127.0.0.0/8 or ::1 (also IPv4-mapped).
bool IsLoopbackAddress(std::string_view address);

// Why the service must not listen on `address` with these keys; none when it
// may. A name counts by the address it resolves to, as it would be bound.
std::optional<std::string> ListenRefusal(std::string_view address, const Endpoints& endpoints);

}  // namespace kestrova::dataservice
