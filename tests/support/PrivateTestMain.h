#pragma once
// The main of a test suite that prints or reads the user's folders: a private home and
// no print server (PrivateEnvironment.h), quiet logs (TestOutput.h), the application on
// the offscreen platform, and the suite's own environment when it has one.
#include "PrivateEnvironment.h"
#include "TApplication.h"
#include "TestOutput.h"

#include <gtest/gtest.h>

inline int RunWithPrivateEnvironment(int argc, char** argv, testing::Environment* Environment = nullptr) {
  TempFolder home;
  UsePrivateEnvironment(home);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  QuietToolkitLog();
  QuietOffscreenWarnings();
  if (Environment) testing::AddGlobalTestEnvironment(Environment);
  Application->Initialize(argc, argv);
  return RUN_ALL_TESTS();
}
