#pragma once
// The main of a suite on simulated screens. The offscreen platform fixes its
// screens when the application starts, so each run takes one configuration,
// named by the first argument, and runs the suites written for it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "PrivateEnvironment.h"
#include "TApplication.h"
#include "TempFolder.h"
#include "TestOutput.h"

struct ScreenConfiguration {
  std::string screens;  // the "screens" list, the primary first
  std::string suites;   // the test filter
};

// One screen of the offscreen platform's configuration at 96 dpi.
inline std::string ScreenJson(const char* Name, int X, int Width = 1920, int Height = 1080) {
  return std::string("{\"name\":\"") + Name + "\",\"x\":" + std::to_string(X) +
         ",\"y\":0,\"width\":" + std::to_string(Width) + ",\"height\":" + std::to_string(Height) +
         ",\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":1}";
}

inline int RunOnSimulatedScreens(int argc, char** argv,
                                 const std::map<std::string, ScreenConfiguration>& Configurations) {
  UsePrivateRuntimeFolder();
  testing::InitGoogleTest(&argc, argv);
  QuietToolkitLog();
  QuietOffscreenWarnings();
  const auto config = argc > 1 ? Configurations.find(argv[1]) : Configurations.end();
  if (config == Configurations.end()) {
    std::string names;
    for (const auto& entry : Configurations) names += (names.empty() ? "" : "|") + entry.first;
    std::fprintf(stderr, "usage: %s %s [gtest options]\n", argv[0], names.c_str());
    return 2;
  }
  TempFolder folder;
  folder.write("screens.json", "{\"screens\":[" + config->second.screens + "]}");
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + folder / "screens.json").c_str(), 1);
  Application->Initialize();
  if (testing::GTEST_FLAG(filter) == "*") testing::GTEST_FLAG(filter) = config->second.suites;
  return RUN_ALL_TESTS();
}
