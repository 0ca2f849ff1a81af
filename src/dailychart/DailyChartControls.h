#pragma once
// Window 3's names and design figures.
#include <string_view>

namespace kestrova::chartform {

inline constexpr std::string_view kTitle = "日线走势";
inline constexpr int kDesignWidth = 521;
inline constexpr int kDesignHeight = 318;
inline constexpr std::string_view kPicture = "图片框_日线图";
inline constexpr int kPictureX = -2;
inline constexpr int kPictureY = 1;
inline constexpr int kPictureWidth = 580;
inline constexpr int kPictureHeight = 391;

}  // namespace kestrova::chartform
