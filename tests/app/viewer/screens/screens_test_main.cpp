// The test main of the monitor setup on simulated screens. The offscreen platform
// fixes its screens when the application starts, so each run takes one configuration,
// named by the first argument, and runs the suite written for it.
#include "TApplication.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

std::string ScreenJson(const char* Name, int X, int Width, int Height) {
  return std::string("{\"name\":\"") + Name + "\",\"x\":" + std::to_string(X) + ",\"y\":0,\"width\":" +
         std::to_string(Width) + ",\"height\":" + std::to_string(Height) +
         ",\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":1}";
}

struct Configuration {
  std::string screens;  // the "screens" list, the primary first
  std::string suites;  // the test filter
};

const std::map<std::string, Configuration> Configurations = {
    {"two_screens", {ScreenJson("left", 0, 1920, 1080) + "," + ScreenJson("right", 1920, 1920, 1080), "TwoScreens.*:ToolbarRun.*"}},
    {"one_screen", {ScreenJson("only", 0, 1920, 1080), "OneScreen.*"}},
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QuietToolkitLog();
  QuietOffscreenWarnings();
  const auto config = argc > 1 ? Configurations.find(argv[1]) : Configurations.end();
  if (config == Configurations.end()) {
    std::fprintf(stderr, "usage: %s two_screens|one_screen [gtest options]\n", argv[0]);
    return 2;
  }
  TempFolder folder;
  folder.write("screens.json", "{\"screens\":[" + config->second.screens + "]}");
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + folder / "screens.json").c_str(), 1);
  Application->Initialize();
  if (testing::GTEST_FLAG(filter) == "*") testing::GTEST_FLAG(filter) = config->second.suites;
  return RUN_ALL_TESTS();
}
