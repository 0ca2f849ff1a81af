#include "mainwindow/MainLayout.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

TEST(MainLayoutTest, MaximiseThenRestoreReturnsToDesignNumbers) {
  auto maximised = LayoutForSize(WindowSizeState::Maximized, 1920, 1000);
  ASSERT_TRUE(maximised);
  EXPECT_EQ(maximised->list, (Rect{0, 1, 1920, 700}));
  EXPECT_EQ(maximised->tabs.y, 720);
  EXPECT_EQ(maximised->panel.y, 720);
  EXPECT_EQ(maximised->panel.width, 1820);
  EXPECT_TRUE(maximised->conceptVisible);

  auto normal = LayoutForSize(WindowSizeState::Normal, 1084, 645);
  ASSERT_TRUE(normal);
  EXPECT_EQ(*normal, NormalMainLayout());
  EXPECT_EQ(normal->list, (Rect{0, 1, 1074, 376}));
  EXPECT_EQ(normal->tabs.y, 377);
  EXPECT_EQ(normal->panel.y, 375);
  EXPECT_EQ(normal->panel.width, 700);
  EXPECT_FALSE(normal->conceptVisible);

  EXPECT_FALSE(LayoutForSize(WindowSizeState::Minimized, 0, 0).has_value());
}

}  // namespace
}  // namespace kestrova
