// ApplyWindowToSeries on a 300-slice CT series of 512x512 images shown in a 1x1
// viewport on Qt's offscreen platform (every image converted, its window texts
// rewritten, the one on screen repainted), per image, against one P_ChangeCW of
// the same image with the same window in the same run. Both alternate between two
// windows, so every conversion changes the pixels. A quick run (XLUMO_BENCH_QUICK=1):
// one round of 12 slices.
#include "BenchProcess.h"
#include "Dicom.h"
#include "FormTables.h"
#include "OverlayLayoutFile.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace bench;

const int kSlices = orQuick(300, 12);
const int kRounds = orQuick(9, 1);
constexpr int32_t kWindows[2][2] = {{40, 400}, {300, 1500}};  // centre, width

// The active viewport for the core.
class BenchDataform : public TNEWDATAFORM {
public:
  using TNEWDATAFORM::TNEWDATAFORM;
  IViewport* GetCurrentViewport() override { return current; }
  IViewport* current = nullptr;
};

}  // namespace

int main() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  char folderTemplate[] = "/tmp/xlumo_window_bench_XXXXXX";
  if (!mkdtemp(folderTemplate)) return 1;
  const std::string folder = folderTemplate;
  const std::string medium = folder + "/medium";
  if (run({XLUMO_SAMPLE_MEDIUM_TOOL, medium, std::to_string(kSlices)}) != 0) {
    std::fprintf(stderr, "window_bench: make-sample-medium failed\n");
    return 1;
  }
  std::vector<TLoadRow> rows;
  for (const std::string& path : sampleCtFiles(medium)) rows.push_back({path, false});

  Application->Initialize();
  auto* form = new BenchDataform(nullptr);
  NEWDATAFORM = form;
  if (form->Store.AllocStore() != kStoreOk || !form->RenderLib.LoadRenderLibrary(XLUMO_BIN_DIR, "CalyxorV.dll") ||
      form->RenderLib.BindEntries() < 17) {
    std::fprintf(stderr, "window_bench: the rendering library does not load\n");
    return 1;
  }
  form->RenderLib.WireStore(form->Store);
  ReadOverlayLayouts(XLUMO_BIN_DIR "/overlay.ini", form->Store.OverlayLayouts);
  form->Loader.LoadSeries(nullptr, 0, 0, rows);
  TImageStore& store = form->Store;
  const int32_t count = store.SeriesRecords(0)->ImageCount;
  if (count != static_cast<int32_t>(rows.size()) || count < 2) {
    std::fprintf(stderr, "window_bench: %d of %zu images loaded\n", count, rows.size());
    return 1;
  }

  auto* v = new TFORM_MAIN(nullptr, 1, 1, 0, 0, 1026, 1026);
  v->FSeriesSlot = 0;
  v->FLayout = 1;
  v->Show();
  v->FormShow(v);
  v->UpdateScrollBar();
  v->RedrawViewport();
  ViewportTable[0] = v;
  form->current = v;

  // One P_ChangeCW per image, as the library holds the images after loading
  // (a parse made for the call is given back outside the timing).
  int turn = 0;
  const auto changeCW = [&] {
    const int32_t* w = kWindows[turn++ % 2];
    double total = 0;
    for (int32_t i = 1; i <= count; ++i) {
      TDatasetHandle* file = store.FileMemory(0, i);
      TWindowParams* window = store.WindowParams(0, i);
      TConvertParams* convert = store.ConvertParams(0, i);
      const bool parsed = file->Parse != nullptr;
      window->Centre = w[0];
      window->Width = w[1];
      convert->Frame = 0;
      const auto start = Clock::now();
      form->RenderLib.P_ChangeCW(file, store.FrameBitmaps(0, i)->Frame(0), convert, window);
      total += ms(Clock::now() - start);
      if (!parsed) form->RenderLib.P_FreeOffisDataset(file);
    }
    return total / count;
  };
  const auto applyToSeries = [&] {
    const int32_t* w = kWindows[turn++ % 2];
    const auto start = Clock::now();
    form->ApplyWindowToSeries(w[1], w[0]);
    return ms(Clock::now() - start) / count;
  };
  double changeMs = 1e300, applyMs = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    changeMs = std::min(changeMs, changeCW());
    applyMs = std::min(applyMs, applyToSeries());
  }
  int parses = 0;
  for (int32_t i = 1; i <= count; ++i) parses += store.FileMemory(0, i)->Parse != nullptr;

  std::printf("window: %d CT images of 512x512 loaded; best of %d rounds\n", count, kRounds);
  std::printf("window: one P_ChangeCW per image: %.3f ms\n", changeMs);
  std::printf("window: ApplyWindowToSeries per image (convert, window texts, repaint of the image on screen): %.3f "
              "ms, ratio = %.2f (goal: at most 1.2)\n",
              applyMs, applyMs / changeMs);
  std::printf("window: parses held by the rendering library afterwards: %d (the images on screen)\n", parses);

  ViewportTable[0] = nullptr;
  delete v;
  NEWDATAFORM = nullptr;
  delete form;
  run({"rm", "-rf", folder});
  return 0;
}
