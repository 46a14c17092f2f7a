#pragma once
// The set-up of the viewer benchmarks: a sample medium of CT slices loaded into
// slot 0 by the image loader, and viewports on Qt's offscreen platform. A quick
// run (XLUMO_BENCH_QUICK=1) takes one round and at most 12 slices.
#include "BenchProcess.h"
#include "Dicom.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"
#include "TScrollBar.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace viewerbench {

const int kRounds = bench::orQuick(5, 1);
constexpr double kFrameMs = 1000.0 / 60;

// Best of the rounds of a timed run of n repetitions, per repetition.
template <class F>
double bestMs(int n, F&& f) {
  double best = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = bench::Clock::now();
    for (int i = 0; i < n; ++i) f(i);
    best = std::min(best, bench::ms(bench::Clock::now() - start) / n);
  }
  return best;
}

// The fastest single repetition of n, in each of the rounds: what a call takes
// when nothing else on the machine gets in its way.
template <class F>
double fastestMs(int n, F&& f) {
  double best = 1e300;
  for (int round = 0; round < kRounds; ++round)
    for (int i = 0; i < n; ++i) {
      const auto start = bench::Clock::now();
      f(i);
      best = std::min(best, bench::ms(bench::Clock::now() - start));
    }
  return best;
}

// A medium of the given number of slices in a temporary folder, loaded into
// slot 0 of the main window it makes; null when anything fails.
class TBenchSetup {
public:
  TBenchSetup(const char* name, int slices) : FName(name) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char folder[] = "/tmp/xlumo_viewer_bench_XXXXXX";
    if (!mkdtemp(folder)) return;
    FFolder = folder;
    const std::string medium = FFolder + "/medium";
    slices = bench::orQuick(slices, std::min(slices, 12));
    if (bench::run({XLUMO_SAMPLE_MEDIUM_TOOL, medium, std::to_string(slices)}) != 0) return;
    std::vector<TLoadRow> rows;
    for (const std::string& path : bench::sampleCtFiles(medium)) rows.push_back({path, false});
    Application->Initialize();
    Form = new TNEWDATAFORM(nullptr);
    NEWDATAFORM = Form;
    if (Form->Store.AllocStore() != kStoreOk || !Form->RenderLib.LoadRenderLibrary(XLUMO_BIN_DIR, "CalyxorV.dll") ||
        Form->RenderLib.BindEntries() < 17)
      return;
    Form->RenderLib.WireStore(Form->Store);
    Form->Loader.LoadSeries(nullptr, 0, 0, rows);
    Count = Form->Store.SeriesRecords(0)->ImageCount;
    Ok = Count == static_cast<int32_t>(rows.size()) && Count > 0;
  }
  ~TBenchSetup() {
    for (TFORM_MAIN* v : FViewports) delete v;
    NEWDATAFORM = nullptr;
    delete Form;
    if (!FFolder.empty()) bench::run({"rm", "-rf", FFolder});
  }
  TBenchSetup(const TBenchSetup&) = delete;
  TBenchSetup& operator=(const TBenchSetup&) = delete;

  // A viewport of slot 0 at the top left of the desktop, shown and laid out.
  TFORM_MAIN* Viewport(int width, int height, int layout) {
    auto* v = new TFORM_MAIN(nullptr, 1, 1, 0, 0, width, height);
    FViewports.push_back(v);
    v->FSeriesSlot = 0;
    v->FLayout = layout;
    v->Show();
    v->FormShow(v);
    v->UpdateScrollBar();
    v->RedrawViewport();
    return v;
  }
  int Fail(const char* what) const {
    std::fprintf(stderr, "%s: %s\n", FName, what);
    return 1;
  }

  TNEWDATAFORM* Form = nullptr;
  int32_t Count = 0;
  bool Ok = false;

private:
  const char* FName;
  std::string FFolder;
  std::vector<TFORM_MAIN*> FViewports;
};

}  // namespace viewerbench
