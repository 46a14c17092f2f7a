// A 300-slice CT series of 512x512 images loaded by the image loader with the
// overlay layouts of the program folder, shown in viewports on Qt's offscreen
// platform:
// - a 1x1 viewport with a 1024x1024 panel stepped through the series (scroll
//   position, paint, panel repaint), against twice a 60 Hz frame rate, with
//   every layer on (overlay texts, orientation letters, scale, buttons) and
//   with the image alone: the layers' share of a step;
// - a 1280x1024 viewport in layout 5 repainting its four images, against one
//   frame, and against StretchDIBits of the same four bitmaps into the panels;
// - one smoothed step of the 1x1 viewport at 200 %, against one frame, and
//   against Qt's smooth scaling of the same rectangle;
// - the parses the rendering library holds after the steps: no more than the
//   images on screen;
// - the CT's localizer in a 1024x1024 viewport with the CT as the scout
//   reference: its render with two lines and the active one, and with all 300
//   lines, against the same render without scout lines; then the CT stepped in
//   the 1x1 viewport while the localizer repaints its lines on every step,
//   against the monitor's 60 Hz, and the parses held afterwards.
// A quick run (XLUMO_BENCH_QUICK=1): one round of 12 slices.
#include "BenchProcess.h"
#include "Dicom.h"
#include "OverlayLayoutFile.h"
#include "Settings.h"
#include "DisplayTarget.h"
#include "TApplication.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TImage.h"
#include "TNEWDATAFORM.h"
#include "TPicture.h"
#include "TScrollBar.h"

#include <QImage>

#include <algorithm>
#include <utility>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace bench;

const int kSlices = orQuick(300, 12);
const int kRounds = orQuick(3, 1);
constexpr double kFrameMs = 1000.0 / 60;

// One timed run of n repetitions, per repetition.
template <class F>
double timedMs(int n, F&& f) {
  const auto start = Clock::now();
  for (int i = 0; i < n; ++i) f(i);
  return ms(Clock::now() - start) / n;
}

// Best of the rounds of a timed run of n repetitions, per repetition.
template <class F>
double bestMs(int n, F&& f) {
  double best = 1e300;
  for (int round = 0; round < kRounds; ++round) best = std::min(best, timedMs(n, f));
  return best;
}

// The best per repetition of two runs of n repetitions taken in turns, so
// that a change in the machine's load weighs on both alike.
template <class A, class B>
std::pair<double, double> bestInTurns(int n, A&& a, B&& b) {
  double bestA = 1e300, bestB = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    bestA = std::min(bestA, timedMs(n, a));
    bestB = std::min(bestB, timedMs(n, b));
  }
  return {bestA, bestB};
}

// Every layer over the image, or none.
void showLayers(TFORM_MAIN* v, bool on) {
  v->FShowText = v->FShowOrientation = v->FShowScale = v->FShowButtons = on ? 1 : 0;
}

int parsesHeld(TImageStore& store, int32_t count) {
  int held = 0;
  for (int32_t i = 1; i <= count; ++i) {
    const TDatasetHandle* file = store.FileMemory(0, i);
    held += file && file->Parse;
  }
  return held;
}

// The viewports a scout repaint walks.
struct ScoutSink : ILoadSink {
  std::vector<ILoadViewport*> viewports;
  std::vector<ILoadViewport*> Viewports() override { return viewports; }
  void ProcessMessages() override {}
};

TFORM_MAIN* viewport(int width, int height, int layout, int32_t slot = 0) {
  auto* v = new TFORM_MAIN(nullptr, 1, 1, 0, 0, width, height);
  v->FSeriesSlot = slot;
  v->FLayout = layout;
  v->Show();
  v->FormShow(v);
  v->UpdateScrollBar();
  return v;
}

const TDisplayBitmap* frameOf(TImageStore& store, int32_t image) { return store.FrameBitmaps(0, image)->Frame(0); }

}  // namespace

int main() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  char folderTemplate[] = "/tmp/xlumo_viewport_bench_XXXXXX";
  if (!mkdtemp(folderTemplate)) return 1;
  const std::string folder = folderTemplate;
  const std::string medium = folder + "/medium";
  if (run({XLUMO_SAMPLE_MEDIUM_TOOL, medium, std::to_string(kSlices)}) != 0) {
    std::fprintf(stderr, "viewport_bench: make-sample-medium failed\n");
    return 1;
  }
  std::vector<TLoadRow> rows;
  for (const std::string& path : sampleCtFiles(medium)) rows.push_back({path, false});

  Application->Initialize();
  auto* form = new TNEWDATAFORM(nullptr);
  NEWDATAFORM = form;
  if (form->Store.AllocStore() != kStoreOk || !form->RenderLib.LoadRenderLibrary(XLUMO_BIN_DIR, "CalyxorV.dll") ||
      form->RenderLib.BindEntries() < 17) {
    std::fprintf(stderr, "viewport_bench: the rendering library does not load\n");
    return 1;
  }
  form->RenderLib.WireStore(form->Store);
  ReadOverlayLayouts(XLUMO_BIN_DIR "/overlay.ini", form->Store.OverlayLayouts);
  form->Loader.LoadSeries(nullptr, 0, 0, rows);
  const int32_t count = form->Store.SeriesRecords(0)->ImageCount;
  if (count != static_cast<int32_t>(rows.size()) || count < 4) {
    std::fprintf(stderr, "viewport_bench: %d of %zu images loaded\n", count, rows.size());
    return 1;
  }

  // Stepping a 1x1 viewport whose panel is 1024 x 1024.
  TFORM_MAIN* single = viewport(1026, 1026, 1);
  single->RedrawViewport();
  const int steps = count;
  int stepsTaken = 0;
  const auto step = [&](int i) {
    single->ScrollBar1->SetPosition(i % count);
    single->FormPaint(nullptr);
    ++stepsTaken;
  };
  const auto [bareStepMs, stepMs] = bestInTurns(
      steps,
      [&](int i) {
        showLayers(single, false);
        step(i);
      },
      [&](int i) {
        showLayers(single, true);
        step(i);
      });

  // Four images in layout 5 of a 1280 x 1024 viewport.
  TFORM_MAIN* grid = viewport(1280, 1024, 5);
  grid->RedrawViewport();
  const auto [bareGridMs, gridMs] = bestInTurns(
      50,
      [&](int) {
        showLayers(grid, false);
        grid->FormPaint(nullptr);
      },
      [&](int) {
        showLayers(grid, true);
        grid->FormPaint(nullptr);
      });
  const int parses = parsesHeld(form->Store, count);
  const double dibMs = bestMs(50, [&](int) {
    for (int32_t n = 1; n <= 4; ++n) {
      TImage* panel = grid->ImagePanel(n);
      TRect fit;
      grid->ComputeFitRect(0, n, panel->Height(), panel->Width(), &fit);
      PaintDisplayBitmap(panel->Canvas()->Handle(), frameOf(form->Store, n), nullptr,
                         TDisplayRect{fit.left, fit.top, fit.right, fit.bottom});
    }
  });

  // One smoothed step at 200 %: the fit of 512 in 1024 is 198 %, the zoom adds
  // the rest.
  single->ScrollBar1->SetPosition(0);
  TImageRecord* first = form->Store.ImageRecords(0, 1);
  const int32_t panelWidth = single->ImagePanel(1)->Width();
  single->RedrawViewport();
  while (first->FitPercent + PercentOf(first->ZoomIncrement, panelWidth) < 200) ++first->ZoomIncrement;
  single->FFullRedraw = 1;
  const int32_t percent = first->FitPercent + PercentOf(first->ZoomIncrement, panelWidth);
  const double smoothMs = bestMs(20, [&](int) { single->FormPaint(nullptr); });
  // Qt: the same 512 x 512 grey source, smoothly scaled to the painted size.
  const TDisplayBitmap* frame = frameOf(form->Store, 1);
  QImage source(frame->Width, frame->Height, QImage::Format_RGB32);
  for (int32_t y = 0; y < frame->Height; ++y)
    for (int32_t x = 0; x < frame->Width; ++x) source.setPixel(x, y, DisplayBitmapPixel(frame, x, y) | 0xFF000000u);
  const int32_t side = std::min(1024, frame->Width * percent / 100);
  const double qtMs = bestMs(20, [&](int) {
    const QImage scaled = source.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull()) std::abort();
  });

  // Scout lines on the localizer, the CT's middle slice the reference.
  TImageStore& store = form->Store;
  form->Loader.LoadSeries(nullptr, 2, 0, {{medium + "/CT/IM00000", false}});
  TFORM_MAIN* localizer = viewport(1026, 1026, 1, 2);
  store.ScoutRefSlot = 0;
  store.ScoutRefImage = count / 2;
  localizer->RedrawViewport();
  // Without scout lines, with the first, last and active line, or with all.
  const auto repaint = [&](uint8_t scoutDisplay, uint8_t allLines) {
    return [&, scoutDisplay, allLines](int) {
      store.SeriesRecords(2)->ScoutSeries = scoutDisplay;
      store.SeriesRecords(0)->ScoutAllLines = allLines;
      localizer->FormPaint(nullptr);
    };
  };
  const auto [plainLocalizerMs, scoutMs] = bestInTurns(20, repaint(0, 0), repaint(1, 0));
  const auto [plainAgainMs, allLinesMs] = bestInTurns(20, repaint(0, 0), repaint(1, 1));
  store.SeriesRecords(2)->ScoutSeries = 1;
  store.SeriesRecords(0)->ScoutAllLines = 0;

  // Stepping the CT: each step makes its image the active one, so the
  // localizer repaints its lines at once.
  ScoutSink sink;
  sink.viewports = {single, localizer};
  form->Loader.SetSink(&sink);
  RedrawScoutsAsynchrone = false;
  single->FFullRedraw = 0;
  first->ZoomIncrement = 0;
  int scoutRepaints = 0;
  const double scoutStepMs = bestMs(steps, [&](int i) {
    const int32_t image = i % count + 1;
    for (int32_t k : {image == 1 ? count : image - 1, image}) store.ImageRecords(0, k)->Active = k == image;
    const int32_t before = store.ScoutRefImage;
    single->ScrollBar1->SetPosition(image - 1);
    single->FormPaint(nullptr);
    scoutRepaints += store.ScoutRefImage != before;
  });
  const int scoutParses = parsesHeld(store, count) + (store.FileMemory(2, 1)->Parse ? 1 : 0);
  form->Loader.SetSink(nullptr);

  std::printf("viewport: %d CT images of 512x512 loaded; best of %d rounds\n", count, kRounds);
  std::printf("viewport: step 1x1, 1024x1024 panel, every layer on: %.2f ms per step = %.0f steps/s (goal: at "
              "least 120)\n",
              stepMs, 1000.0 / stepMs);
  std::printf("viewport: step 1x1, the image alone: %.2f ms; the layers' share of a step = %.0f %% of the image "
              "paint\n",
              bareStepMs, (stepMs - bareStepMs) / bareStepMs * 100);
  std::printf("viewport: layout 5 in 1280x1024, four images, every layer on: %.2f ms per repaint (goal: at most "
              "%.1f)\n",
              gridMs, kFrameMs);
  std::printf("viewport: layout 5, the images alone: %.2f ms; the layers' share = %.0f %% of the image paint\n",
              bareGridMs, (gridMs - bareGridMs) / bareGridMs * 100);
  std::printf("viewport: parses held by the rendering library after %d steps: %d (goal: at most the 5 images on "
              "screen)\n",
              stepsTaken, parses);
  std::printf("viewport: StretchDIBits of the four bitmaps into the panels: %.2f ms, ratio repaint / StretchDIBits "
              "= %.2f\n",
              dibMs, gridMs / dibMs);
  std::printf("viewport: smoothed step 1x1 at %d %%: %.2f ms (goal: at most %.1f)\n", percent, smoothMs, kFrameMs);
  std::printf("viewport: Qt smooth scaling of 512x512 to %dx%d: %.2f ms, ratio smoothed step / Qt = %.2f\n", side,
              side, qtMs, smoothMs / qtMs);

  std::printf("viewport: localizer 1024x1024 without scout lines: %.2f ms per render\n", plainLocalizerMs);
  std::printf("viewport: localizer with the CT's first, last and active line: %.2f ms, ratio = %.2f (goal: at most "
              "1.5)\n",
              scoutMs, scoutMs / plainLocalizerMs);
  std::printf("viewport: localizer with all %d lines: %.2f ms, ratio = %.2f to %.2f ms without (goal: at most 3)\n",
              count, allLinesMs, allLinesMs / plainAgainMs, plainAgainMs);
  std::printf("viewport: CT step 1x1 with the localizer repainting its lines (%d repaints): %.2f ms per step = %.0f "
              "steps/s (goal: at least 60)\n",
              scoutRepaints, scoutStepMs, 1000.0 / scoutStepMs);
  std::printf("viewport: parses held by the rendering library afterwards: %d (goal: at most the 2 images on "
              "screen)\n",
              scoutParses);

  delete localizer;
  delete grid;
  delete single;
  NEWDATAFORM = nullptr;
  delete form;
  run({"rm", "-rf", folder});
  return 0;
}
