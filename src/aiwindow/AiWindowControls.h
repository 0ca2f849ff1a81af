#pragma once
// Window 2's control names and design figures: one place for what the core,
// the view and the tests share.
#include <string_view>

#include "shell/Form.h"

namespace kestrova::aiform {

inline constexpr std::string_view kTitle = "欢迎使用AI ST解读系统  - Kestrova";
// Part of the title that tells the window apart from the others.
inline constexpr std::string_view kTitleMark = "欢迎使用AI";
// The window's object name: its message boxes are shown over it.
inline constexpr std::string_view kWindowName = "AiWindow";
inline constexpr int kDesignWidth = 725;
inline constexpr int kDesignHeight = 667;

inline constexpr std::string_view kBrowser = "AI browser";
inline constexpr std::string_view kRestructuringButton = "按钮_重整";
inline constexpr std::string_view kProgressButton = "按钮_进展";
inline constexpr std::string_view kEventButton = "按钮_事件";
inline constexpr std::string_view kBusinessButton = "按钮_主营";
inline constexpr std::string_view kDeepButton = "按钮_深度解析";
inline constexpr std::string_view kNameLabel = "标签_名称";
inline constexpr std::string_view kSummaryGroup = "分组框1";
inline constexpr std::string_view kSummaryEdit = "编辑框_个股信息";

inline constexpr std::string_view kWelcomePage = "welcome.html";

// The five kind buttons, the name label and the summary box in their design
// state (the browser is the view's alone).
void AddAiWindowControls(Form& form);

}  // namespace kestrova::aiform
