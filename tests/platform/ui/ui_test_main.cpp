// The test main of platform/ui: one QApplication on the offscreen platform for all tests.
#include "PrivateEnvironment.h"
#include "TestOutput.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv) {
  UsePrivateRuntimeFolder();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  QuietToolkitLog();
  QuietOffscreenWarnings();
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  std::setlocale(LC_NUMERIC, "C");
  return RUN_ALL_TESTS();
}
