// The test main of the viewer's start-up on simulated screens: the first argument
// names the configuration (its screens and the suite written for it).
#include "TApplication.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

std::string ScreenJson(const char* Name, int X) {
  return std::string("{\"name\":\"") + Name + "\",\"x\":" + std::to_string(X) +
         ",\"y\":0,\"width\":1920,\"height\":1080,\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":1}";
}

struct Configuration {
  std::string screens;  // the "screens" list, the primary first
  std::string suite;
};

const std::map<std::string, Configuration> Configurations = {
    {"two_screens", {ScreenJson("left", 0) + "," + ScreenJson("right", 1920), "TwoScreens.*"}},
    {"first_start", {ScreenJson("only", 0), "FirstStart.*"}},
    {"FirstPicture_offscreen", {ScreenJson("only", 0), "FirstPicture.*"}},
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QuietToolkitLog();
  QuietOffscreenWarnings();
  const auto config = argc > 1 ? Configurations.find(argv[1]) : Configurations.end();
  if (config == Configurations.end()) {
    std::fprintf(stderr, "usage: %s two_screens|first_start|FirstPicture_offscreen [gtest options]\n", argv[0]);
    return 2;
  }
  TempFolder folder;
  folder.write("screens.json", "{\"screens\":[" + config->second.screens + "]}");
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + folder / "screens.json").c_str(), 1);
  Application->Initialize();
  if (testing::GTEST_FLAG(filter) == "*") testing::GTEST_FLAG(filter) = config->second.suite;
  return RUN_ALL_TESTS();
}
