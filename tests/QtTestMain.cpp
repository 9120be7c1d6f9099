// Runs GoogleTest suites that need a Qt application, on Qt's offscreen
// platform unless another one is asked for.
#include <gtest/gtest.h>

#include <cstdlib>

#include "shell/TApplication.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  corvuna::TApplication application;
  application.Initialize();
  return RUN_ALL_TESTS();
}
