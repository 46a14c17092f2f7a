// Shows one image in a viewport at desktop (100, 100) on the X server of the
// environment and writes a grab of the whole screen: viewport_screen_helper
// IMAGE.dcm SHOT.png. Run under xvfb-run by the viewport's screen test.
#include "ScreenHelper.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: viewport_screen_helper IMAGE.dcm SHOT.png\n");
    return 2;
  }
  TScreenViewport screen(argc, argv, argv[1]);
  if (!screen.Viewport) return 3;
  PumpFor(700);
  return TScreenViewport::SaveScreen(argv[2]) ? 0 : 4;
}
