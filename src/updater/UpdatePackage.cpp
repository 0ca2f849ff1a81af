#include "updater/UpdatePackage.h"

namespace kestrova {

namespace {

// Debian's name for the machine the program was built for, as CPack names
// the package; left out on machines without one here.
#if defined(__x86_64__)
constexpr std::string_view kDebianArchitecture = "amd64";
#elif defined(__aarch64__)
constexpr std::string_view kDebianArchitecture = "arm64";
#else
constexpr std::string_view kDebianArchitecture = "";
#endif

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

bool IsSafeFileNamePart(std::string_view text) {
  const std::string allowed = std::string(kLetters) + std::string(kDigits) + ".+~-";
  return !text.empty() && text.size() <= 64 && (kLetters.find(text[0]) != std::string_view::npos ||
                                                kDigits.find(text[0]) != std::string_view::npos) &&
         text.find_first_not_of(allowed) == std::string_view::npos;
}

}  // namespace

bool HasPackageChecksum(const UpdateOffer& offer) {
  return IsSha256Hex(offer.packageSha256);
}

std::optional<std::string> PackageFileName(std::string_view version) {
  if (!IsSafeFileNamePart(version)) {
    return std::nullopt;
  }
  std::string name = "kestrova_";
  name.append(version);
  if (!kDebianArchitecture.empty()) {
    name.append("_").append(kDebianArchitecture);
  }
  return name.append(".deb");
}

std::string PackageRefusal(const UpdateOffer& offer) {
  if (offer.packageAddress.empty()) {
    return "新版本的更新清单没有安装包地址(package_url)，不下载";
  }
  if (!HasPackageChecksum(offer)) {
    return "新版本的更新清单没有安装包的校验值(package_sha256)，不下载";
  }
  if (!PackageFileName(offer.version)) {
    return "新版本的版本号不能用作安装包的文件名，不下载";
  }
  return {};
}

std::string ShellQuoted(std::string_view word) {
  const std::string plain = std::string(kLetters) + std::string(kDigits) + "_./-+=:,@%";
  if (!word.empty() && word.find_first_not_of(plain) == std::string_view::npos) {
    return std::string(word);
  }
  std::string quoted = "'";
  for (char c : word) {
    // A quote cannot stand inside single quotes: close, escape it, reopen.
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

std::string InstallCommand(const std::filesystem::path& package) {
  return "sudo apt install " + ShellQuoted(package.string());
}

}  // namespace kestrova
