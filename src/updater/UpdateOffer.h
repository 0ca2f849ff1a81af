#pragma once
// What the version source says about the newest version, and the names the
// update flow derives from it.
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

inline constexpr std::string_view kProgramVersion = "4.1";
// The suffix of a program file on this platform: what tells a download
// address from a web page, and what the downloaded file is named with.
#ifdef _WIN32
inline constexpr std::string_view kProgramSuffix = ".exe";
#else
inline constexpr std::string_view kProgramSuffix = ".AppImage";
#endif

struct UpdateOffer {
  std::string version;
  std::string address;
  bool forced = false;
  std::string note;
  std::string sha256;  // lower-case hex of the program file
  // The package an installed program is updated with, and its checksum.
  std::string packageAddress = {};
  std::string packageSha256 = {};
};

// The manifest: {"version","url","forced","note","sha256"}, and for installed
// programs "package_url" and "package_sha256". None when it is not such an
// object or names no version.
std::optional<UpdateOffer> ParseUpdateManifest(std::string_view text);

// 64 lower-case hex digits: the form of a SHA-256 in an offer.
bool IsSha256Hex(std::string_view text);

// The offer names the program file's SHA-256 (64 hex digits): without it a
// downloaded program can never be checked, so it is never downloaded.
bool HasChecksum(const UpdateOffer& offer);

// "KestraV" + version, with the program suffix unless the name has it.
std::string UpdateTargetName(std::string_view version);
// An address of a program file (downloaded) rather than a page (opened).
bool IsProgramAddress(std::string_view address);

// The update window's progress: whole percent, and
// "正在下载:1.50MB/3.00MB  进度:50%".
int DownloadPercent(long long done, long long total);
std::string DownloadProgressText(long long done, long long total);

}  // namespace kestrova
