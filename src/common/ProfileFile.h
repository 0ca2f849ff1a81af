#pragma once
// A Windows private-profile (INI) file as the Windows version reads and writes
// it: GBK text, CRLF line ends, "[section]" headers and "key=value" lines.
// Reading follows the system's profile functions: section and key names match
// ignoring ASCII case, blanks around names and values are dropped, and a value
// wrapped in matching quotes loses them. Names and values are UTF-8 here.
// Lines the program does not know (comments, other windows' sections) are kept
// on rewrite.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

class ProfileFile {
 public:
  ProfileFile() : sections_(1) {}

  // Parses GBK bytes (a UTF-8 file with a byte-order mark is also accepted).
  static ProfileFile FromBytes(std::string_view bytes);
  // A missing or unreadable file gives an empty profile.
  static ProfileFile Load(const std::filesystem::path& path);

  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  // Overwrites the key's first line, or adds it at the end of the section
  // (the section is added at the end of the file when missing).
  void Set(std::string_view section, std::string_view key, std::string_view value);

  // GBK bytes with CRLF line ends.
  std::string ToBytes() const;
  bool Save(const std::filesystem::path& path) const;

 private:
  struct Line {
    std::string text;     // the whole line as read, for lines we keep verbatim
    std::string key;      // set for "key=value" lines
    std::string value;
    bool isEntry = false;
  };
  struct Section {
    std::string name;     // empty for lines before the first header
    std::vector<Line> lines;
  };

  const Section* FindSection(std::string_view name) const;
  Section* FindSection(std::string_view name);

  std::vector<Section> sections_;  // [0]: lines before the first header
};

}  // namespace kestrova
