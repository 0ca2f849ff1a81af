#include "common/ProfileFile.h"

#include <algorithm>

#include "common/AtomicFile.h"
#include "common/Gbk.h"
#include "common/TextHelpers.h"

namespace kestrova {
namespace {

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) {
      return false;
    }
  }
  return true;
}

std::string Unquote(std::string value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

ProfileFile ProfileFile::FromBytes(std::string_view bytes) {
  ProfileFile profile;
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    profile.utf8_ = true;
    profile.byteOrderMark_ = true;
    bytes.remove_prefix(3);
  } else {
    // GBK text is almost never valid UTF-8 once it holds Chinese; a file
    // that is valid UTF-8 was written so on purpose.
    profile.utf8_ = IsValidUtf8(bytes) && std::any_of(bytes.begin(), bytes.end(), [](char c) {
                      return static_cast<unsigned char>(c) >= 0x80;
                    });
  }
  std::size_t begin = 0;
  while (begin < bytes.size()) {
    std::size_t end = bytes.find('\n', begin);
    Line line;
    std::string_view raw = bytes.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
    begin = end == std::string_view::npos ? bytes.size() : end + 1;
    bool carriageReturn = raw.ends_with('\r');
    if (carriageReturn) {
      raw.remove_suffix(1);
    }
    line.raw = std::string(raw);
    line.lineEnd = end == std::string_view::npos ? (carriageReturn ? "\r" : "") : (carriageReturn ? "\r\n" : "\n");
    std::string text = profile.Decode(line.raw);
    std::string trimmed = TrimCopy(text);
    if (trimmed.size() >= 2 && trimmed.front() == '[') {
      std::size_t close = trimmed.find(']');
      if (close != std::string::npos) {
        profile.sections_.push_back(Section{TrimCopy(trimmed.substr(1, close - 1)), std::move(line), {}});
        continue;
      }
    }
    std::size_t eq = text.find('=');
    if (eq != std::string::npos && !trimmed.starts_with(";")) {
      line.key = TrimCopy(text.substr(0, eq));
      line.value = Unquote(TrimCopy(text.substr(eq + 1)));
      line.isEntry = !line.key.empty();
    }
    profile.sections_.back().lines.push_back(std::move(line));
  }
  return profile;
}

ProfileFile ProfileFile::Load(const std::filesystem::path& path, LoadState* state) {
  std::error_code ec;
  bool exists = std::filesystem::exists(path, ec) || ec;
  auto bytes = exists ? ReadWholeFile(path) : std::nullopt;
  if (state != nullptr) {
    *state = bytes ? LoadState::Read : exists ? LoadState::Unreadable : LoadState::Missing;
  }
  return bytes ? FromBytes(*bytes) : FromBytes({});
}

std::string ProfileFile::Decode(std::string_view bytes) const {
  return utf8_ ? std::string(bytes) : GbkToUtf8(bytes);
}

std::string ProfileFile::Encode(std::string_view utf8) const {
  return utf8_ ? std::string(utf8) : Utf8ToGbk(utf8);
}

const ProfileFile::Section* ProfileFile::FindSection(std::string_view name) const {
  for (std::size_t i = 1; i < sections_.size(); ++i) {
    if (SameNameIgnoringCase(sections_[i].name, name)) {
      return &sections_[i];
    }
  }
  return nullptr;
}

ProfileFile::Section* ProfileFile::FindSection(std::string_view name) {
  return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

std::optional<std::string> ProfileFile::Get(std::string_view section, std::string_view key) const {
  const Section* found = FindSection(section);
  if (found == nullptr) {
    return std::nullopt;
  }
  for (const Line& line : found->lines) {
    if (line.isEntry && SameNameIgnoringCase(line.key, key)) {
      return line.value;
    }
  }
  return std::nullopt;
}

void ProfileFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  Section* target = FindSection(section);
  if (target == nullptr) {
    Line header;
    header.isSet = true;
    sections_.push_back(Section{std::string(section), std::move(header), {}});
    target = &sections_.back();
  }
  Line entry;
  entry.key = std::string(key);
  entry.value = std::string(value);
  entry.isEntry = true;
  entry.isSet = true;
  for (Line& line : target->lines) {
    if (line.isEntry && SameNameIgnoringCase(line.key, key)) {
      // The key keeps the spelling the file already has.
      entry.key = line.key;
      if (line.isSet || line.value != entry.value) {
        line = std::move(entry);
      }
      return;
    }
  }
  // New keys go after the last entry, before trailing blank lines.
  auto insertAt = target->lines.end();
  while (insertAt != target->lines.begin() && !std::prev(insertAt)->isSet &&
         TrimCopy(std::prev(insertAt)->raw).empty()) {
    --insertAt;
  }
  target->lines.insert(insertAt, std::move(entry));
}

std::string ProfileFile::ToBytes() const {
  std::string bytes = byteOrderMark_ ? "\xEF\xBB\xBF" : "";
  auto put = [&](const Line& line, const std::string& setText) {
    // A last line without its end gets one when something follows it.
    if (!bytes.empty() && !bytes.ends_with('\n') && !(byteOrderMark_ && bytes.size() == 3)) {
      bytes += "\r\n";
    }
    if (line.isSet) {
      bytes += Encode(setText) + "\r\n";
    } else {
      bytes += line.raw + line.lineEnd;
    }
  };
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    const Section& section = sections_[i];
    if (i > 0) {
      put(section.header, "[" + section.name + "]");
    }
    for (const Line& line : section.lines) {
      put(line, line.key + "=" + line.value);
    }
  }
  return bytes;
}

bool ProfileFile::Save(const std::filesystem::path& path) const {
  return WriteFileAtomically(path, ToBytes());
}

}  // namespace kestrova
