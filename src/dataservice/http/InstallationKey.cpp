#include "dataservice/http/InstallationKey.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cstdio>

#include "common/ProfileFile.h"
#include "dataservice/http/ListenAddress.h"

namespace kestrova::dataservice {

namespace {

std::optional<std::string> RandomHex(std::size_t bytes) {
  std::array<unsigned char, 64> buffer{};
  if (bytes > buffer.size()) {
    return std::nullopt;
  }
  std::size_t got = 0;
  while (got < bytes) {
    ssize_t n = getrandom(buffer.data() + got, bytes - got, 0);
    if (n <= 0) {
      return std::nullopt;
    }
    got += static_cast<std::size_t>(n);
  }
  std::string hex;
  for (std::size_t i = 0; i < bytes; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", buffer[i]);
    hex += pair;
  }
  return hex;
}

// Created owner-only from the start (never widened then narrowed), and only
// when no file is there: a key once handed to desktops is never replaced.
bool WriteOwnerOnly(const std::filesystem::path& file, const std::string& text) {
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    return false;
  }
  std::size_t written = 0;
  while (written < text.size()) {
    ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n <= 0) {
      close(fd);
      std::filesystem::remove(file);
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  bool synced = fsync(fd) == 0;
  return close(fd) == 0 && synced;
}

}  // namespace

std::string AccountLines(const Endpoints& endpoints) {
  return "[account]\nsalt=" + endpoints.salt + "\naccount=" + endpoints.account + "\n";
}

InstallationKey ApplyInstallationKey(const std::filesystem::path& dataDir, Endpoints& endpoints) {
  InstallationKey key;
  if (!endpoints.UsesBuiltInKey()) {
    return key;
  }
  key.file = dataDir / kInstallationKeyFileName;
  std::error_code statusError;
  std::filesystem::file_status status = std::filesystem::status(key.file, statusError);
  using std::filesystem::perms;
  if (!statusError && std::filesystem::exists(status) &&
      (status.permissions() & (perms::group_all | perms::others_all)) != perms::none) {
    key.refused = true;
    key.error = key.file.string() + " can be read by group or others, who could compute the day's keys; make it " +
                "owner-only (chmod 600 " + key.file.string() + ") and start again";
    return key;
  }
  ProfileFile::LoadState state = ProfileFile::LoadState::Missing;
  ProfileFile stored = ProfileFile::Load(key.file, &state);
  if (state == ProfileFile::LoadState::Read) {
    std::optional<std::string> salt = stored.Get("account", "salt");
    std::optional<std::string> account = stored.Get("account", "account");
    if (!salt || salt->empty() || !account || account->empty()) {
      key.error = key.file.string() + " holds no salt and account";
      return key;
    }
    endpoints.salt = *salt;
    endpoints.account = *account;
    return key;
  }
  if (state == ProfileFile::LoadState::Unreadable) {
    key.error = key.file.string() + " cannot be read";
    return key;
  }
  std::optional<std::string> salt = RandomHex(16);
  std::optional<std::string> account = RandomHex(6);
  if (!salt || !account) {
    key.error = "no random numbers from the system";
    return key;
  }
  endpoints.salt = *salt;
  endpoints.account = "kv" + *account;
  key.made = true;
  return key;
}

bool SaveInstallationKey(InstallationKey& key, const Endpoints& endpoints) {
  if (!key.made) {
    return true;
  }
  std::error_code error;
  std::filesystem::create_directories(key.file.parent_path(), error);
  if (!WriteOwnerOnly(key.file, AccountLines(endpoints))) {
    key.error = key.file.string() + " cannot be written";
    return false;
  }
  return true;
}

bool IsLoopbackAddress(std::string_view address) {
  std::string text(address);
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
    return (ntohl(v4.s_addr) >> 24) == 127;
  }
  in6_addr v6{};
  return inet_pton(AF_INET6, text.c_str(), &v6) == 1 &&
         (IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127));
}

std::optional<std::string> ListenRefusal(std::string_view address, const Endpoints& endpoints) {
  if (!endpoints.UsesBuiltInKey()) {
    return std::nullopt;
  }
  std::string error;
  std::optional<std::string> numeric = NumericListenAddress(std::string(address), error);
  if (numeric && IsLoopbackAddress(*numeric)) {
    return std::nullopt;
  }
  return "refusing to listen on " + std::string(address) +
         ": the key's salt and account are the built-in ones, the same on every installation and printed in "
         "the public source. Let the service make a key of its own (a writable --data folder), or set [account] "
         "salt and account in its endpoints file and give every desktop the same lines; or listen on 127.0.0.1.";
}

}  // namespace kestrova::dataservice
