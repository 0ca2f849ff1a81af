#include "aiwindow/AiLayout.h"

#include <algorithm>

namespace kestrova {

namespace {
constexpr int kSummaryTop = 18;  // under the group's caption
}

AiWindowLayout NormalAiWindowLayout() {
  AiWindowLayout layout;
  layout.browser = {0, 48, 718, 464};
  layout.group = {2, 520, 720, 112};
  layout.summary = {3, kSummaryTop, 712, 88};
  layout.stayOnTop = true;
  return layout;
}

std::optional<AiWindowLayout> AiLayoutForSize(WindowSizeState state, int width, int height) {
  switch (state) {
    case WindowSizeState::Minimized:
      return std::nullopt;
    case WindowSizeState::Normal:
      return NormalAiWindowLayout();
    case WindowSizeState::Maximized:
      break;
  }
  AiWindowLayout layout = NormalAiWindowLayout();
  layout.browser.width = width;
  layout.browser.height = std::max(0, height - 188);
  layout.group = {0, layout.browser.height + 10, width, 140};
  // A third of the width less 159 would start left of the window on a
  // narrow screen.
  layout.summary = {std::max(0, width / 3 - 159), kSummaryTop, 900, 125};
  layout.stayOnTop = false;
  return layout;
}

}  // namespace kestrova
