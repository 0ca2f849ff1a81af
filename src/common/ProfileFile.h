#pragma once
// A Windows private-profile (INI) file as the Windows version reads and writes
// it: GBK text, CRLF line ends, "[section]" headers and "key=value" lines.
// Reading follows the system's profile functions: section and key names match
// ignoring ASCII case, blanks around names and values are dropped, and a value
// wrapped in matching quotes loses them. Names and values are UTF-8 here.
// Lines the program does not set (comments, other windows' sections and keys)
// are written back byte for byte, whatever their encoding and line ends; a
// file in UTF-8 stays UTF-8.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

class ProfileFile {
 public:
  ProfileFile() : sections_(1) {}

  // Parses GBK bytes; a file that is valid UTF-8 (with or without a
  // byte-order mark) is read, and later written, as UTF-8.
  static ProfileFile FromBytes(std::string_view bytes);

  enum class LoadState { Read, Missing, Unreadable };
  // A missing or unreadable file gives an empty profile; `state` tells which,
  // so a caller never overwrites a file it could not read.
  static ProfileFile Load(const std::filesystem::path& path, LoadState* state = nullptr);

  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  // Overwrites the key's first line, or adds it at the end of the section
  // (the section is added at the end of the file when missing).
  void Set(std::string_view section, std::string_view key, std::string_view value);

  // The file's bytes: unchanged lines as read, set lines in the file's
  // encoding with CRLF.
  std::string ToBytes() const;
  bool Save(const std::filesystem::path& path) const;

 private:
  struct Line {
    std::string raw;      // the bytes as read, without the line end; empty for set lines
    std::string lineEnd;  // as read ("\r\n", "\n" or none at the end of the file)
    std::string key;      // set for "key=value" lines (UTF-8)
    std::string value;
    bool isEntry = false;
    bool isSet = false;   // written by Set: encoded anew on output
  };
  struct Section {
    std::string name;     // empty for lines before the first header (UTF-8)
    Line header;          // the header line as read; isSet for new sections
    std::vector<Line> lines;
  };

  std::string Decode(std::string_view bytes) const;
  std::string Encode(std::string_view utf8) const;

  const Section* FindSection(std::string_view name) const;
  Section* FindSection(std::string_view name);

  std::vector<Section> sections_;  // [0]: lines before the first header
  bool utf8_ = false;
  bool byteOrderMark_ = false;
};

}  // namespace kestrova
