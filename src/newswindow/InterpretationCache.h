#pragma once
// The server's interpretations shown in window 4's preview, kept on disk
// under data/cache/ as art code + ".ann" (local GBK text, as the Windows
// version keeps them), so a row seen once shows again without a request.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// Art codes name cache files and come from the network: only letters and
// digits (at most 64) may name a file, so no answer reaches outside the
// cache folder.
bool IsSafeArtCode(std::string_view artCode);

// The interpretation as the preview shows it: blank lines removed, one
// leading and one trailing line break cut, line breaks as CR LF.
std::string TidyInterpretation(std::string_view body);
// Worth keeping: a finished interpretation, not the server's "still
// writing" text nor an error.
bool IsCacheableInterpretation(std::string_view text);

class InterpretationCache {
 public:
  explicit InterpretationCache(std::filesystem::path runDirectory) : folder_(runDirectory / "data" / "cache") {}

  // The cached text (UTF-8); none when not cached or the code is unsafe.
  std::optional<std::string> Read(std::string_view artCode) const;
  // Writes atomically; false for unsafe codes, uncacheable texts and
  // failures.
  bool Write(std::string_view artCode, std::string_view text) const;
  std::filesystem::path FileOf(std::string_view artCode) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace kestrova
