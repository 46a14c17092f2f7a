// The test main of the monitor setup on simulated screens.
#include "SimulatedScreensMain.h"

int main(int argc, char** argv) {
  return RunOnSimulatedScreens(
      argc, argv,
      {
          {"two_screens", {ScreenJson("left", 0) + "," + ScreenJson("right", 1920), "TwoScreens.*:ToolbarRun.*"}},
          {"one_screen", {ScreenJson("only", 0), "OneScreen.*"}},
      });
}
