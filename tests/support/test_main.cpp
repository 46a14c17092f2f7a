// The main of every test suite that brings none of its own.
#include "PrivateEnvironment.h"
#include "TestOutput.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  UsePrivateRuntimeFolder();
  testing::InitGoogleTest(&argc, argv);
  QuietToolkitLog();
#ifdef QT_CORE_LIB
  QuietOffscreenWarnings();
#endif
  return RUN_ALL_TESTS();
}
