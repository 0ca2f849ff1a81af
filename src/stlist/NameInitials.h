#pragma once
// Initials of a stock name for quick locate: each Chinese character becomes
// the first letter of its pinyin, every other character its half-width form,
// all lower-cased ("*ST大药" -> "*stdy").
#include <string>
#include <string_view>

namespace kestrova {

std::string NameInitials(std::string_view utf8Name);
// The first pinyin letter of one character, or 0 when it has none.
char PinyinInitial(char32_t character);

}  // namespace kestrova
