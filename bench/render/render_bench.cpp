// Converts every frame of the sample CT series into display bitmaps with a
// window through the rendering library, and compares per image with DCMTK's
// dcm2pnm doing the same work on the same files in the same run. A quick run
// (XLUMO_BENCH_QUICK=1) takes 10 slices.
#include "BenchProcess.h"
#include "RenderRecords.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace bench;

int main() {
  char folderTemplate[] = "/tmp/xlumo_render_bench_XXXXXX";
  if (!mkdtemp(folderTemplate)) return 1;
  const std::string folder = folderTemplate;
  std::vector<std::string> sample = {XLUMO_SAMPLE_MEDIUM_TOOL, folder + "/medium"};
  if (quickRun()) sample.push_back("10");
  if (run(sample) != 0) {
    std::fprintf(stderr, "render_bench: make-sample-medium failed\n");
    return 1;
  }
  void* lib = dlopen((std::string(XLUMO_BIN_DIR) + "/CalyxorV.so").c_str(), RTLD_NOW);
  if (!lib) {
    std::fprintf(stderr, "render_bench: %s\n", dlerror());
    return 1;
  }
  auto convert = reinterpret_cast<PV_DO2LEAD_t>(dlsym(lib, "PV_DO2LEAD"));
  auto change = reinterpret_cast<P_ChangeCW_t>(dlsym(lib, "P_ChangeCW"));
  auto release = reinterpret_cast<P_FreeOffisDataset_t>(dlsym(lib, "P_FreeOffisDataset"));

  const std::vector<std::string> files = sampleCtFiles(folder + "/medium");

  // The library: read the file, convert with the file's window, re-window 40/400.
  const auto libStart = Clock::now();
  const double libStartCpu = ownCpuMs();
  for (const std::string& path : files) {
    // One read of the whole file, as the loader does.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<uint8_t> bytes(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    TDatasetHandle handle{bytes.data(), bytes.size(), nullptr};
    TDisplayBitmap bitmap{};
    TConvertParams cp{};
    TWindowParams wp{};
    wp.FirstConversion = 1;
    const int16_t first = convert(&handle, &bitmap, &cp, &wp);
    wp.Centre = 40, wp.Width = 400;
    const int16_t second = first < 0 ? first : change(&handle, &bitmap, &cp, &wp);
    if (second < 0) {
      std::fprintf(stderr, "render_bench: %s does not convert (%d)\n", path.c_str(), second);
      return 1;
    }
    release(&handle);
    FreeDisplayBitmap(&bitmap);
  }
  const double count = static_cast<double>(files.size());
  const double libraryMs = ms(Clock::now() - libStart) / count;
  const double libraryCpuMs = (ownCpuMs() - libStartCpu) / count;

  // dcm2pnm: the same window, 8-bit output.
  double toolCpuMs = 0;
  const auto toolStart = Clock::now();
  for (const std::string& path : files)
    if (run({"dcm2pnm", "--quiet", "--write-raw-pnm", "--set-window", "40", "400", path, folder + "/out.pgm"},
            &toolCpuMs) != 0) {
      std::fprintf(stderr, "render_bench: dcm2pnm failed on %s\n", path.c_str());
      return 1;
    }
  const double toolMs = ms(Clock::now() - toolStart) / count;
  toolCpuMs /= count;

  std::printf("render: %zu CT images of 512x512, 16 bit\n", files.size());
  std::printf("render: time     library %.3f ms per image, dcm2pnm %.3f ms per image\n", libraryMs, toolMs);
  std::printf("render: cpu time library %.3f ms per image, dcm2pnm %.3f ms per image\n", libraryCpuMs, toolCpuMs);
  std::printf("render: ratio dcm2pnm / library = %.1f, in processor time %.1f (goal: at least 10)\n",
              toolMs / libraryMs, toolCpuMs / libraryCpuMs);
  run({"rm", "-rf", folder});
  dlclose(lib);
  return 0;
}
