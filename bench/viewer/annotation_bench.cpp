// The annotations of one 512x512 CT image in a 1024x1024 panel:
// - the annotation layer of a render with 20 mixed entries (texts, distances,
//   angles, densities), against painting the image itself into the same panel;
// - picking with 50 entries and no hit (every entry drawn wide), against one
//   frame at 60 Hz and against drawing the 50 entries once.
// The layer's share is a render with the entries minus one without them, taken
// in pairs, one right after the other, so that both see the same load on the
// machine; the median of the pairs' differences is the figure. (The fastest
// render with the entries less the fastest without mixes two different moments:
// a lone fast render without them can even make a small layer negative.)
#include "ViewerBench.h"

#include "AnnotationEntry.h"
#include "DisplayTarget.h"
#include "TCanvas.h"
#include "TImage.h"
#include "ViewerFlags.h"

namespace {

using namespace viewerbench;

// Entry k of a mixed set, spread over the image (points in hundredths).
std::string mixedEntry(int k) {
  const int32_t x = 4000 + (k % 5) * 8000, y = 4000 + (k / 5) * 4000;
  const std::string s = kAnnotationSeparator;
  switch (k % 4) {
    case 0: return WriteAnnotationEntry(tlText, x, y, x, y, "Befund " + std::to_string(k));
    case 1: return WriteAnnotationEntry(tlDistance, x, y, x + 5000, y + 3000, "12.34");
    case 2:
      return WriteAnnotationEntry(tlAngle, x, y, x + 4000, y,
                                  std::to_string(x + 4000) + s + std::to_string(y) + s + std::to_string(x + 1000) + s +
                                      std::to_string(y + 3000) + s + "45.00");
    default: return WriteAnnotationEntry(tlDensity, x, y, x + 3000, y + 3000, "");
  }
}

std::vector<std::string> mixedEntries(int count) {
  std::vector<std::string> entries;
  for (int k = 0; k < count; ++k) entries.push_back(mixedEntry(k));
  return entries;
}

}  // namespace

int main() {
  TBenchSetup setup("annotation_bench", 1);
  if (!setup.Ok) return setup.Fail("the sample medium does not load");
  TFORM_MAIN* v = setup.Viewport(1026, 1026, 1);
  TImage* panel = v->ImagePanel(1);
  const HDC dc = panel->Canvas()->Handle();
  TImageRecord& record = *setup.Form->Store.ImageRecords(0, 1);
  const auto render = [&](int) { v->RenderViewport(dc, 1, 0, 1); };

  // The image alone, painted into the panel.
  TRect fit;
  v->ComputeFitRect(0, 1, panel->Height(), panel->Width(), &fit);
  const TDisplayBitmap* frame = setup.Form->Store.FrameBitmaps(0, 1)->Frame(0);
  const double paintMs = fastestMs(50, [&](int) {
    PaintDisplayBitmap(dc, frame, nullptr, TDisplayRect{fit.left, fit.top, fit.right, fit.bottom});
  });

  // The layer of a set of entries: the median of the differences between a
  // render with them and one without, taken in turn.
  const auto layerMs = [&](std::vector<std::string> entries, int n) {
    record.Annotations = std::move(entries);
    render(0);  // the densities are measured once
    std::vector<std::string> none;
    const auto once = [&] {
      const auto start = bench::Clock::now();
      render(0);
      return bench::ms(bench::Clock::now() - start);
    };
    std::vector<double> differences;
    for (int i = 0; i < kRounds * n; ++i) {
      record.Annotations.swap(none);
      const double bare = once();
      record.Annotations.swap(none);
      differences.push_back(once() - bare);
    }
    const auto middle = differences.begin() + static_cast<std::ptrdiff_t>(differences.size() / 2);
    std::nth_element(differences.begin(), middle, differences.end());
    return *middle;
  };
  const double twentyMs = layerMs(mixedEntries(20), 50);

  // The same per kind: twenty texts, distances, angles or densities.
  double kindMs[4];
  for (int kind = 0; kind < 4; ++kind) {
    std::vector<std::string> entries;
    for (int k = 0; k < 20; ++k) entries.push_back(mixedEntry(kind + 4 * (k % 5)));
    kindMs[kind] = layerMs(std::move(entries), 20);
  }
  const double fiftyMs = layerMs(mixedEntries(50), 20);
  const double pickMs = fastestMs(20, [&](int) {
    if (v->SelectAnnotationAt(0, 1, 3, 3) != -1) std::abort();
  });

  std::printf("annotation: 512x512 CT in a 1024x1024 panel; image paint and picking: fastest call in %d rounds; "
              "layers: median of paired renders with and without the entries\n",
              kRounds);
  std::printf("annotation: painting the image into the panel: %.3f ms\n", paintMs);
  std::printf("annotation: layer of 20 mixed entries: %.3f ms, ratio layer / image paint = %.2f (goal: at most 0.5)\n",
              twentyMs, twentyMs / paintMs);
  std::printf("annotation: 20 of one kind: texts %.3f ms, distances %.3f ms, angles %.3f ms, densities %.3f ms\n",
              kindMs[0], kindMs[1], kindMs[2], kindMs[3]);
  std::printf("annotation: drawing 50 entries once: %.3f ms\n", fiftyMs);
  std::printf("annotation: picking among 50 entries, no hit: %.3f ms (goal: at most %.1f), ratio pick / drawing = "
              "%.2f (goal: at most 3)\n",
              pickMs, kFrameMs, pickMs / fiftyMs);
  return 0;
}
