// "Bilder +90° Drehen" of the toolbar on a 300-slice 512x512 CT (8-bit display
// bitmaps), every image selected, in a 1 x 1 viewport whose page shows one of them:
// one click turns all 300 in memory. Measured against copying the same bytes with
// memcpy in the same run.
#include "ViewerBench.h"

#include "FormTables.h"
#include "MonitorList.h"
#include "Paneltopform_r.h"
#include "TSpeedButton.h"

#include <cstring>
#include <memory>

namespace {

using namespace viewerbench;

}  // namespace

int main() {
  TBenchSetup setup("toolbar_bench", 300);
  if (!setup.Ok) return setup.Fail("the sample medium does not load");
  TFORM_MAIN* v = setup.Viewport(128, 128, 1);
  ViewportTable[0] = v;
  MonitorCount = 1;
  v->SetActive(true);
  TImageStore& store = setup.Form->Store;
  size_t bytes = 0;
  std::vector<const TDisplayBitmap*> frames;
  for (int32_t k = 1; k <= setup.Count; ++k) {
    store.ImageRecords(0, k)->Selected = 1;
    const TFrameBitmaps* f = store.FrameBitmaps(0, k);
    for (int32_t n = 0; f && n < f->Count(); ++n)
      if (const TDisplayBitmap* b = f->Frame(n); b && b->Data) {
        frames.push_back(b);
        bytes += static_cast<size_t>(b->BytesPerLine) * static_cast<size_t>(b->Height);
      }
  }
  if (frames.empty() || frames.front()->BitsPerPixel != 8) return setup.Fail("no 8-bit frames");

  auto toolbar = std::make_unique<TNEWTOPFORM_R>(nullptr);
  const double turnMs = bestMs(4, [&](int) { toolbar->SpeedButton26->Click(); });

  std::vector<uint8_t> target(bytes);
  const double copyMs = bestMs(4, [&](int) {
    uint8_t* at = target.data();
    for (const TDisplayBitmap* b : frames) {
      const size_t n = static_cast<size_t>(b->BytesPerLine) * static_cast<size_t>(b->Height);
      std::memcpy(at, b->Data, n);
      at += n;
    }
    if (target[bytes / 2] == 0x5A) std::printf(" ");  // the copy is used
  });

  toolbar.reset();
  ViewportTable[0] = nullptr;
  MonitorCount = 0;
  std::printf("toolbar: %d CT images, %zu frames of %dx%d, %zu MB of display pixels; best of %d rounds\n",
              setup.Count, frames.size(), frames.front()->Width, frames.front()->Height, bytes >> 20, kRounds);
  std::printf("toolbar: \"Bilder +90° Drehen\" on all images: %.2f ms\n", turnMs);
  std::printf("toolbar: memcpy of the same bytes: %.2f ms, ratio turn / copy = %.2f (goal: at most 4)\n", copyMs,
              turnMs / copyMs);
  return 0;
}
