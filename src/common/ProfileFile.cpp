#include "common/ProfileFile.h"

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
  std::string text;
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    text = std::string(bytes.substr(3));
  } else {
    text = GbkToUtf8(bytes);
  }
  ProfileFile profile;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) {
      end = text.size();
    }
    std::string raw = text.substr(begin, end - begin);
    if (!raw.empty() && raw.back() == '\r') {
      raw.pop_back();
    }
    begin = end + 1;
    std::string trimmed = TrimCopy(raw);
    if (trimmed.size() >= 2 && trimmed.front() == '[') {
      std::size_t close = trimmed.find(']');
      if (close != std::string::npos) {
        profile.sections_.push_back(Section{TrimCopy(trimmed.substr(1, close - 1)), {}});
        continue;
      }
    }
    Line line;
    line.text = raw;
    std::size_t eq = raw.find('=');
    if (eq != std::string::npos && !trimmed.starts_with(";")) {
      line.key = TrimCopy(raw.substr(0, eq));
      line.value = Unquote(TrimCopy(raw.substr(eq + 1)));
      line.isEntry = !line.key.empty();
    }
    profile.sections_.back().lines.push_back(std::move(line));
  }
  return profile;
}

ProfileFile ProfileFile::Load(const std::filesystem::path& path) {
  auto bytes = ReadWholeFile(path);
  return bytes ? FromBytes(*bytes) : FromBytes({});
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
    sections_.push_back(Section{std::string(section), {}});
    target = &sections_.back();
  }
  Line entry;
  entry.key = std::string(key);
  entry.value = std::string(value);
  entry.text = entry.key + "=" + entry.value;
  entry.isEntry = true;
  for (Line& line : target->lines) {
    if (line.isEntry && SameNameIgnoringCase(line.key, key)) {
      // The key keeps the spelling the file already has.
      entry.key = line.key;
      entry.text = entry.key + "=" + entry.value;
      line = std::move(entry);
      return;
    }
  }
  // New keys go after the last entry, before trailing blank lines.
  auto insertAt = target->lines.end();
  while (insertAt != target->lines.begin() && TrimCopy(std::prev(insertAt)->text).empty()) {
    --insertAt;
  }
  target->lines.insert(insertAt, std::move(entry));
}

std::string ProfileFile::ToBytes() const {
  std::string text;
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    const Section& section = sections_[i];
    if (i > 0) {
      text += "[" + section.name + "]\r\n";
    }
    for (const Line& line : section.lines) {
      text += line.text + "\r\n";
    }
  }
  return Utf8ToGbk(text);
}

bool ProfileFile::Save(const std::filesystem::path& path) const {
  return WriteFileAtomically(path, ToBytes());
}

}  // namespace kestrova
