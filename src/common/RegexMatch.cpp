#include "common/RegexMatch.h"

namespace kestrova {

RegexMatch::RegexMatch(std::string_view pattern, bool ignoreCase) {
  auto flags = std::regex::ECMAScript | std::regex::multiline;
  if (ignoreCase) {
    flags |= std::regex::icase;
  }
  try {
    regex_.assign(pattern.begin(), pattern.end(), flags);
    valid_ = true;
  } catch (const std::regex_error&) {
    valid_ = false;
  }
}

std::size_t RegexMatch::Search(std::string_view text) {
  matches_.clear();
  if (!valid_) {
    return 0;
  }
  using Iterator = std::regex_iterator<std::string_view::const_iterator>;
  for (Iterator it(text.begin(), text.end(), regex_), end; it != end; ++it) {
    std::vector<std::string> groups;
    for (const auto& group : *it) {
      groups.emplace_back(group.str());
    }
    matches_.push_back(std::move(groups));
  }
  return matches_.size();
}

std::string RegexMatch::MatchText(std::size_t match) const {
  return SubMatch(match, 0);
}

std::string RegexMatch::SubMatch(std::size_t match, std::size_t group) const {
  if (match == 0 || match > matches_.size() || group >= matches_[match - 1].size()) {
    return {};
  }
  return matches_[match - 1][group];
}

std::string RegexMatch::ReplaceAll(std::string_view text, std::string_view replacement) const {
  if (!valid_) {
    return std::string(text);
  }
  std::string out;
  std::regex_replace(std::back_inserter(out), text.begin(), text.end(), regex_, std::string(replacement));
  return out;
}

}  // namespace kestrova
