// The main of the view tests: widgets need an application object.
#include <gtest/gtest.h>

#include <QApplication>

#include "shell/ui/SharedGlContext.h"

int main(int argc, char** argv) {
  // As the program does, for the embedded browser's tests.
  kestrova::ui::ReserveSharedGlContext();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
