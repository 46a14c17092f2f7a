// The viewport's display path: a 512 x 512 8-bit bottom-up image with a colour table
// stretched into a 1024 x 1024 target by StretchDIBits, against QPainter::drawImage
// of the same image scaled to the same size, measured in the same run.
#include "BenchMode.h"
#include "Gdi.h"
#include "TBitmap.h"
#include "TCanvas.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kSource = 512, kTarget = 1024;

// The colour table follows the header directly, so a pointer to info can be passed as the
// BITMAPINFO that StretchDIBits reads.
struct Dib {
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[256];
  } info{};
  std::vector<uint8_t> rows;
  Dib() {
    // The positive height marks the rows as bottom-up, and zero colours used means the full 256 of
    // an 8-bit image.
    info.h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kSource, kSource, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    // RGBQUAD lists blue first: entry 10 is blue 10, green 10, red 245.
    for (int i = 0; i < 256; ++i) info.colors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(255 - i), 0};
    // DIB rows are padded to four bytes; 512 is a multiple of four, so the rows lie end to end
    // here. Another width may need padding.
    rows.resize(size_t(kSource) * kSource);
    // The sum wraps to a byte: x = 300, y = 3 gives 303 + 1 = 304, stored as 48.
    for (int y = 0; y < kSource; ++y)
      for (int x = 0; x < kSource; ++x) rows[size_t(y) * kSource + x] = uint8_t((x ^ y) + y / 3);
  }
  // The same image top-down, as Qt keeps it.
  QImage image() const {
    QImage img(kSource, kSource, QImage::Format_Indexed8);
    QVector<QRgb> table;
    for (const RGBQUAD& q : info.colors) table << qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
    img.setColorTable(table);
    for (int y = 0; y < kSource; ++y)
      std::copy_n(rows.data() + size_t(kSource - 1 - y) * kSource, kSource, img.scanLine(y));
    return img;
  }
};

// Built on the first call, which both benchmarks make before their timed loops.
const Dib& dib() {
  static Dib d;
  return d;
}

void StretchDIBits8To1024(benchmark::State& state) {
  TBitmap target;
  target.SetPixelFormat(pf32bit);
  target.SetSize(kTarget, kTarget);
  HDC dc = target.Canvas()->Handle();
  const Dib& d = dib();
  for (auto _ : state) {
    StretchDIBits(dc, 0, 0, kTarget, kTarget, 0, 0, kSource, kSource, d.rows.data(),
                  reinterpret_cast<const BITMAPINFO*>(&d.info), DIB_RGB_COLORS, SRCCOPY);
    benchmark::DoNotOptimize(target.Image().constBits());
  }
}
BENCHMARK(StretchDIBits8To1024)->Unit(benchmark::kMicrosecond);

void QPainterDrawImageScaled(benchmark::State& state) {
  QImage target(kTarget, kTarget, QImage::Format_RGB32);
  QImage source = dib().image();
  for (auto _ : state) {
    // Opening and ending the painter counts in each iteration. No smooth-transform hint is set, so
    // the scaling takes the nearest pixel.
    QPainter p(&target);
    p.drawImage(QRect(0, 0, kTarget, kTarget), source);
    p.end();
    benchmark::DoNotOptimize(target.constBits());
  }
}
BENCHMARK(QPainterDrawImageScaled)->Unit(benchmark::kMicrosecond);

// Collects the time per iteration of each benchmark for the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  // Keyed by function name; main looks up the same strings, so a renamed benchmark needs its key
  // changed there too.
  std::map<std::string, double> microseconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    // The mean of repetitions when there are any, else the single run.
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration && !microseconds.count(r.run_name.function_name))
        microseconds[r.run_name.function_name] = r.GetAdjustedRealTime();
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "mean")
        microseconds[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // The final 0 keeps a platform already set in the environment. Qt reads it when the application
  // object is made, so this comes first.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  std::vector<char*> arguments = bench::benchmarkArguments(argc, argv);
  // Leaves out the closing null pointer.
  int count = static_cast<int>(arguments.size()) - 1;
  benchmark::Initialize(&count, arguments.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ours = reporter.microseconds.find("StretchDIBits8To1024");
  auto qt = reporter.microseconds.find("QPainterDrawImageScaled");
  // A benchmark filter can leave either entry out; then no ratio is printed.
  if (ours != reporter.microseconds.end() && qt != reporter.microseconds.end() && qt->second > 0)
    std::printf("StretchDIBits 512x512 8-bit -> 1024x1024: %.1f us per paint; "
                "QPainter::drawImage: %.1f us; ratio %.2f\n",
                ours->second, qt->second, ours->second / qt->second);
  benchmark::Shutdown();
  return 0;
}
