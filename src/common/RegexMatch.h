#pragma once
// ECMAScript regular expressions over UTF-8 text: case-insensitive unless told
// otherwise, multi-line and global, as the message and charset rules expect.
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

class RegexMatch {
 public:
  // An invalid pattern matches nothing (IsValid() tells).
  explicit RegexMatch(std::string_view pattern, bool ignoreCase = true);
  bool IsValid() const { return valid_; }

  // Runs the search over `text`; returns the number of matches.
  std::size_t Search(std::string_view text);
  std::size_t MatchCount() const { return matches_.size(); }
  // Match and group numbers count from 1; empty when out of range.
  std::string MatchText(std::size_t match) const;
  std::string SubMatch(std::size_t match, std::size_t group) const;

  std::string ReplaceAll(std::string_view text, std::string_view replacement) const;

 private:
  bool valid_ = false;
  std::regex regex_;
  std::vector<std::vector<std::string>> matches_;
};

}  // namespace kestrova
