// The test main of platform/richtext: a private home, no print server, the application
// on the offscreen platform.
#include "PrivateEnvironment.h"
#include "TApplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  TempFolder home;
  UsePrivateEnvironment(home);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  Application->Initialize(argc, argv);
  return RUN_ALL_TESTS();
}
