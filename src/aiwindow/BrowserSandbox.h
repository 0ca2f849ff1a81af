#pragma once
// The embedded browser's sandbox will not start for root, and the browser
// engine then ends the whole program. Window 2 is not opened in that case;
// the user is told why instead of losing the program.
#include <string_view>

namespace kestrova {

inline constexpr std::string_view kBrowserAsRootTitle = "AI解读";
inline constexpr std::string_view kBrowserAsRootText =
    "内嵌浏览器不能以root身份运行（Chromium沙箱的限制），AI解读窗口无法打开。请以普通用户启动Kestrova。";

// True when starting the engine would end the program: running as root with
// the sandbox on (neither QTWEBENGINE_DISABLE_SANDBOX set nor "--no-sandbox"
// among QTWEBENGINE_CHROMIUM_FLAGS).
inline bool BrowserWouldRefuseToStart(bool runningAsRoot, bool sandboxSwitchedOff, std::string_view chromiumFlags) {
  return runningAsRoot && !sandboxSwitchedOff && chromiumFlags.find("--no-sandbox") == std::string_view::npos;
}

}  // namespace kestrova
