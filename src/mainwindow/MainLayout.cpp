#include "mainwindow/MainLayout.h"

namespace kestrova {

MainLayout NormalMainLayout() {
  MainLayout layout;
  layout.list = {0, 1, 1074, 376};
  layout.tabs = {1, 377, 383, 216};
  layout.panel = {387, 375, 700, 220};
  layout.conceptVisible = false;
  return layout;
}

std::optional<MainLayout> LayoutForSize(WindowSizeState state, int width, int height) {
  switch (state) {
    case WindowSizeState::Minimized:
      return std::nullopt;
    case WindowSizeState::Normal:
      return NormalMainLayout();
    case WindowSizeState::Maximized: {
      MainLayout layout = NormalMainLayout();
      layout.list.height = height - 300;
      layout.list.width = width;
      layout.tabs.y = layout.list.height + 20;
      layout.panel.y = layout.tabs.y;
      // The panel may reach past the right edge; the window clips it.
      layout.panel.width = layout.list.width - 100;
      layout.conceptVisible = true;
      return layout;
    }
  }
  return std::nullopt;
}

}  // namespace kestrova
