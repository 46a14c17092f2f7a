// The test main of the viewer's start-up on simulated screens.
#include "SimulatedScreensMain.h"

// Hands the runner a table in which each named entry pairs a screen layout with the name pattern
// of its tests.
int main(int argc, char** argv) {
  // Several screens go into one string, their ScreenJson results joined by a comma; only the
  // laptop entry passes a size, 1024 by 768, and the others rely on ScreenJson's defaults.
  return RunOnSimulatedScreens(
      argc, argv,
      {
          {"two_screens", {ScreenJson("left", 0) + "," + ScreenJson("right", 1920), "TwoScreens.*"}},
          {"first_start", {ScreenJson("only", 0), "FirstStart.*"}},
          {"FirstPicture_offscreen", {ScreenJson("only", 0), "FirstPicture.*"}},
          {"ten_links", {ScreenJson("only", 0), "TenLinks.*"}},
          {"full_profile", {ScreenJson("only", 0), "FullProfile.*"}},
          {"laptop", {ScreenJson("only", 0, 1024, 768), "Laptop.*"}},
      });
}
