// A 300-slice 512x512 CT in a 1280x1024 viewport of layout 5 (2 x 2) on Qt's
// offscreen platform: one pass of the zoom loop without its wait for the display
// (every one of the 300 records zoomed, the four panels rendered), against half
// a 60 Hz frame and against repainting the same four panels.
#include "ViewerBench.h"

#include "TImage.h"

namespace {

using namespace viewerbench;

}  // namespace

int main() {
  TBenchSetup setup("zoom_bench", 300);
  if (!setup.Ok) return setup.Fail("the sample medium does not load");
  TFORM_MAIN* v = setup.Viewport(1280, 1024, 5);
  TImage* panel = v->ImagePanel(1);
  const int32_t x = panel->Width() / 3, y = panel->Height() / 3;
  // In and out by turns, so the zoom stays between its limits.
  const double passMs = bestMs(60, [&](int i) {
    if (!v->ZoomPass(panel, i % 2 == 0, x, y)) std::abort();
  });
  v->FZoomDrag = 0;
  const double repaintMs = bestMs(60, [&](int) { v->RedrawViewport(); });

  std::printf("zoom: %d CT images of 512x512, layout 5 in 1280x1024; best of %d rounds\n", setup.Count, kRounds);
  std::printf("zoom: one pass (%d records, four panels): %.2f ms (goal: at most %.1f)\n", setup.Count, passMs,
              kFrameMs / 2);
  std::printf("zoom: repaint of the four panels: %.2f ms, ratio pass / repaint = %.2f (goal: at most 1.3)\n",
              repaintMs, passMs / repaintMs);
  return 0;
}
