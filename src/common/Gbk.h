#pragma once
// Conversions between the program's UTF-8 text and the GBK code page that the
// files of the Windows version use. Invalid input never fails: an undecodable
// byte becomes U+FFFD (GBK -> UTF-8) and an unencodable character becomes "?"
// (UTF-8 -> GBK), so a damaged file still loads.
#include <string>
#include <string_view>

namespace kestrova {

std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);

// Bytes in a named charset ("gb2312", "utf-8", "big5" ...) to UTF-8; an
// unknown charset name is taken as GBK, the Chinese web's usual default.
std::string DecodeToUtf8(std::string_view bytes, std::string_view charset);
bool IsValidUtf8(std::string_view bytes);

// Length of the text in GBK bytes; several rules count "bytes of local text".
std::size_t GbkByteLength(std::string_view utf8);

}  // namespace kestrova
