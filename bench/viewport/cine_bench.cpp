// Cine in a 1x1 viewport whose panel is 1024 x 1024, on Qt's offscreen platform:
// - the frames of a 100-frame 512x512 image and the 300 slices of the sample
//   medium's CT, played with no delay: painted frames per second against a
//   60 Hz monitor (the repaints are counted, not the steps);
// - both with a delay of 40 ms: the mean step period, and the processor time per
//   step against the processor time of its repaint (the wait must not spin),
//   best of three runs;
// - a delay of 500 ms: steps per second;
// - an ultrasound clip whose file gives 30 frames per second (Frame Time 33.3 ms,
//   Cine Rate and Recommended Display Frame Rate 30), started at the file's rate:
//   steps per second;
// - the resident size after 1000 steps against the size after 10.
// A quick run (XLUMO_BENCH_QUICK=1): 12 slices, 10 frames, one paced run of 10 steps,
// two slow steps, 100 steps for the memory.
#include "BenchProcess.h"
#include "Dicom.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"
#include "TScrollBar.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace bench;

const int kSlices = orQuick(300, 12);
const int kFrames = orQuick(100, 10);
constexpr int kSide = 512;

// A 100-frame CT-like image whose frames differ; with a frame rate, an ultrasound
// clip that gives it in the three elements.
bool writeMultiFrame(const std::string& path, const char* framesPerSecond = nullptr) {
  DcmFileFormat file;
  DcmDataset* d = file.getDataset();
  char uid[100];
  d->putAndInsertString(DCM_SOPClassUID, UID_EnhancedCTImageStorage);
  d->putAndInsertString(DCM_SOPInstanceUID, dcmGenerateUniqueIdentifier(uid, SITE_INSTANCE_UID_ROOT));
  d->putAndInsertString(DCM_StudyInstanceUID, dcmGenerateUniqueIdentifier(uid, SITE_STUDY_UID_ROOT));
  d->putAndInsertString(DCM_SeriesInstanceUID, dcmGenerateUniqueIdentifier(uid, SITE_SERIES_UID_ROOT));
  d->putAndInsertString(DCM_Modality, "CT");
  d->putAndInsertString(DCM_PatientName, "Cine^Bench");
  d->putAndInsertString(DCM_WindowCenter, "40");
  d->putAndInsertString(DCM_WindowWidth, "400");
  d->putAndInsertUint16(DCM_Rows, kSide);
  d->putAndInsertUint16(DCM_Columns, kSide);
  d->putAndInsertUint16(DCM_SamplesPerPixel, 1);
  d->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
  d->putAndInsertUint16(DCM_BitsAllocated, 16);
  d->putAndInsertUint16(DCM_BitsStored, 16);
  d->putAndInsertUint16(DCM_HighBit, 15);
  d->putAndInsertUint16(DCM_PixelRepresentation, 1);
  d->putAndInsertString(DCM_NumberOfFrames, std::to_string(kFrames).c_str());
  if (framesPerSecond) {
    d->putAndInsertString(DCM_Modality, "US");
    d->putAndInsertString(DCM_FrameTime, std::to_string(1000.0 / std::atof(framesPerSecond)).substr(0, 6).c_str());
    d->putAndInsertString(DCM_CineRate, framesPerSecond);
    d->putAndInsertString(DCM_RecommendedDisplayFrameRate, framesPerSecond);
  }
  std::vector<Uint16> pixels(size_t{kSide} * kSide * kFrames);
  for (int f = 0; f < kFrames; ++f)
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        pixels[(size_t(f) * kSide + y) * kSide + x] = static_cast<Uint16>(((x + y + 4 * f) % 400) - 160);
  d->putAndInsertUint16Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
  return file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good();
}

// A viewport that counts and times its repaints and stops cine after a number.
class BenchViewport : public TFORM_MAIN {
public:
  using TFORM_MAIN::TFORM_MAIN;
  void RedrawViewport() override {
    const auto start = Clock::now();
    const double cpu = ownCpuMs();
    TFORM_MAIN::RedrawViewport();
    paintMs += ms(Clock::now() - start);
    paintCpuMs += ownCpuMs() - cpu;
    ++paints;
    if (onPaint) onPaint();
    if (paints >= stopAfter) FCineRunning = 0;
  }
  int paints = 0;
  int stopAfter = 0;
  double paintMs = 0;
  double paintCpuMs = 0;
  std::function<void()> onPaint;
};

BenchViewport* viewport(int32_t slot) {
  auto* v = new BenchViewport(nullptr, 1, 1, 0, 0, 1026, 1026);
  v->FSeriesSlot = slot;
  v->FLayout = 1;
  v->Show();
  v->FormShow(v);
  v->UpdateScrollBar();
  v->RedrawViewport();
  return v;
}

struct Run {
  double wallMs = 0;
  double cpuMs = 0;
  double paintMs = 0;
  double paintCpuMs = 0;
  int paints = 0;
};

Run play(BenchViewport* v, int32_t delay, int paints) {
  v->FCineDelay = delay;
  v->paints = 0;
  v->paintMs = 0;
  v->paintCpuMs = 0;
  v->stopAfter = paints;
  const double cpu = ownCpuMs();
  const auto start = Clock::now();
  v->StartCine();
  return Run{ms(Clock::now() - start), ownCpuMs() - cpu, v->paintMs, v->paintCpuMs, v->paints};
}

// The paced run is the one most exposed to other load on the machine: best of
// three, each figure on its own.
Run bestPaced(BenchViewport* v) {
  Run best;
  for (int round = 0; round < orQuick(3, 1); ++round) {
    const Run r = play(v, 40, orQuick(50, 10));
    if (round == 0 || r.wallMs < best.wallMs) {
      best.wallMs = r.wallMs;
      best.paints = r.paints;
    }
    if (round == 0 || r.cpuMs - r.paintCpuMs < best.cpuMs - best.paintCpuMs) {
      best.cpuMs = r.cpuMs;
      best.paintCpuMs = r.paintCpuMs;
    }
  }
  return best;
}

void report(const char* what, const Run& fast, const Run& paced, const Run& slow) {
  const double fps = fast.paints * 1000.0 / fast.wallMs;
  std::printf("cine: %s, delay 0: %d repaints in %.0f ms = %.0f painted frames/s, %.2f ms per repaint; ratio to "
              "the monitor's 60 Hz = %.2f (goal: at least 1)\n",
              what, fast.paints, fast.wallMs, fps, fast.paintMs / fast.paints, fps / 60);
  const double period = paced.wallMs / paced.paints;
  const double cpuPerStep = paced.cpuMs / paced.paints;
  const double paint = paced.paintCpuMs / paced.paints;
  std::printf("cine: %s, delay 40 ms: mean step period %.2f ms (goal: 40 to 42)\n", what, period);
  std::printf("cine: %s, delay 40 ms: processor time %.2f ms per step, of the repaint %.2f ms, excess %.2f ms (goal: at "
              "most 2)\n",
              what, cpuPerStep, paint, cpuPerStep - paint);
  std::printf("cine: %s, delay 500 ms: %.2f steps/s (expected: 2)\n", what, slow.paints * 1000.0 / slow.wallMs);
}

}  // namespace

int main() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  char folderTemplate[] = "/tmp/xlumo_cine_bench_XXXXXX";
  if (!mkdtemp(folderTemplate)) return 1;
  const std::string folder = folderTemplate;
  const std::string medium = folder + "/medium";
  const std::string multiFrame = folder + "/frames.dcm";
  const std::string clip = folder + "/clip.dcm";
  if (run({XLUMO_SAMPLE_MEDIUM_TOOL, medium, std::to_string(kSlices)}) != 0 || !writeMultiFrame(multiFrame) ||
      !writeMultiFrame(clip, "30")) {
    std::fprintf(stderr, "cine_bench: the images could not be written\n");
    return 1;
  }
  std::vector<TLoadRow> rows;
  for (const std::string& path : sampleCtFiles(medium)) rows.push_back({path, false});

  Application->Initialize();
  auto* form = new TNEWDATAFORM(nullptr);
  NEWDATAFORM = form;
  if (form->Store.AllocStore() != kStoreOk || !form->RenderLib.LoadRenderLibrary(XLUMO_BIN_DIR, "CalyxorV.dll") ||
      form->RenderLib.BindEntries() < 17) {
    std::fprintf(stderr, "cine_bench: the rendering library does not load\n");
    return 1;
  }
  form->RenderLib.WireStore(form->Store);
  form->Loader.LoadSeries(nullptr, 0, 0, rows);
  form->Loader.LoadSeries(nullptr, 2, 0, {{multiFrame, false}});
  form->Loader.LoadSeries(nullptr, 4, 0, {{clip, false}});
  TImageStore& store = form->Store;
  if (store.SeriesRecords(0)->ImageCount != kSlices || !store.ImageRecords(2, 1) ||
      store.ImageRecords(2, 1)->FrameCount != kFrames) {
    std::fprintf(stderr, "cine_bench: the series did not load\n");
    return 1;
  }
  store.ImageRecords(0, 1)->Active = 1;
  store.ImageRecords(2, 1)->Active = 1;
  if (!store.ImageRecords(4, 1)) {
    std::fprintf(stderr, "cine_bench: the clip did not load\n");
    return 1;
  }
  store.ImageRecords(4, 1)->Active = 1;

  BenchViewport* frames = viewport(2);
  BenchViewport* slices = viewport(0);
  // The CT restarts after 300 rows; a first pass loads what the library parses.
  play(slices, 0, kSlices);
  play(frames, 0, kFrames);

  const Run framesFast = play(frames, 0, 3 * kFrames);
  const Run framesPaced = bestPaced(frames);
  const int slowSteps = orQuick(4, 2);
  const Run framesSlow = play(frames, 500, slowSteps);
  const Run slicesFast = play(slices, 0, 2 * kSlices);
  const Run slicesPaced = bestPaced(slices);
  const Run slicesSlow = play(slices, 500, slowSteps);

  // The clip at the rate its file gives: the delay is left to the start.
  BenchViewport* clipView = viewport(4);
  clipView->stopAfter = orQuick(90, 10);
  clipView->paints = 0;
  const auto clipStart = Clock::now();
  clipView->StartCine();
  const double clipMs = ms(Clock::now() - clipStart);
  const double clipRate = clipView->paints * 1000.0 / clipMs;

  // Memory: the frames played 10 steps, then 1000 (100 in a quick run).
  const int longRun = orQuick(1000, 100);
  long after10 = 0;
  frames->onPaint = [&] {
    if (frames->paints == 10) after10 = statusKb("VmRSS");
  };
  play(frames, 0, longRun);
  const long after1000 = statusKb("VmRSS");
  frames->onPaint = nullptr;

  std::printf("cine: 1x1 viewport with a 1024x1024 panel, offscreen\n");
  report((std::to_string(kFrames) + " frames of 512x512").c_str(), framesFast, framesPaced, framesSlow);
  report((std::to_string(kSlices) + " CT slices of 512x512").c_str(), slicesFast, slicesPaced, slicesSlow);
  std::printf("cine: ultrasound clip of %d frames at the rate of its file (delay %d ms): %.1f steps/s; ratio to the "
              "file's 30 frames/s = %.2f (goal: 0.9 to 1.1)\n",
              kFrames, clipView->FCineDelay, clipRate, clipRate / 30);
  std::printf("cine: resident size after 10 steps %ld KiB, after %d steps %ld KiB, growth %ld KiB (goal: at most "
              "1024)\n",
              after10, longRun, after1000, after1000 - after10);

  delete clipView;
  delete slices;
  delete frames;
  NEWDATAFORM = nullptr;
  delete form;
  run({"rm", "-rf", folder});
  return 0;
}
