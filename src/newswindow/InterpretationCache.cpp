#include "newswindow/InterpretationCache.h"

#include <system_error>

#include "announce/ServerFeed.h"
#include "common/AtomicFile.h"
#include "common/Gbk.h"
#include "common/RegexMatch.h"
#include "common/TextHelpers.h"

namespace kestrova {

namespace {

constexpr std::size_t kLongestArtCode = 64;

std::string WithoutBlankLines(std::string_view text) {
  std::string tidy = RegexMatch("\\n\\s*\\r").ReplaceAll(text, "");
  if (tidy.starts_with("\r\n")) {
    tidy.erase(0, 2);
  }
  if (tidy.ends_with("\r\n")) {
    tidy.erase(tidy.size() - 2);
  }
  return tidy;
}

}  // namespace

bool IsSafeArtCode(std::string_view artCode) {
  if (artCode.empty() || artCode.size() > kLongestArtCode) {
    return false;
  }
  for (char c : artCode) {
    bool letterOrDigit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letterOrDigit) {
      return false;
    }
  }
  return true;
}

std::string TidyInterpretation(std::string_view body) {
  std::string text = WithoutBlankLines(body);
  text = ReplaceAll(std::move(text), "\r", "");
  text = ReplaceAll(std::move(text), "\n", "\r\n");
  return WithoutBlankLines(text);
}

bool IsCacheableInterpretation(std::string_view text) {
  return InterpretationReady(text) && text.find("error") == std::string_view::npos;
}

std::filesystem::path InterpretationCache::FileOf(std::string_view artCode) const {
  return folder_ / (std::string(artCode) + ".ann");
}

std::optional<std::string> InterpretationCache::Read(std::string_view artCode) const {
  if (!IsSafeArtCode(artCode)) {
    return std::nullopt;
  }
  std::optional<std::string> bytes = ReadWholeFile(FileOf(artCode));
  if (!bytes) {
    return std::nullopt;
  }
  return GbkToUtf8(*bytes);
}

bool InterpretationCache::Write(std::string_view artCode, std::string_view text) const {
  if (!IsSafeArtCode(artCode) || !IsCacheableInterpretation(text)) {
    return false;
  }
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  return WriteFileAtomically(FileOf(artCode), Utf8ToGbk(text));
}

}  // namespace kestrova
