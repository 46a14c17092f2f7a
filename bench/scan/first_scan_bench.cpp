// The first scan of a large folder as the window sees it: how long it goes without
// handling its messages, and when the first picture comes.
// - file mode: 2,000 CT images (256x256, 16 bit, one study of four series) in a
//   folder without an index, scanned as at the first start: the longest time
//   between two ticks of a 1 ms timer from the start of the scan to the first
//   picture, and the time to the first picture;
// - index mode: 900 images of that kind read through the content.xml the viewer
//   wrote for them (as at every later start: each entry checked against its file's
//   stamp, and the folder listed for files the index does not list), and the same
//   entries in an index of another writer (no per-file stamps, no listing): the time
//   until the rows stand in the browser tree, the ratio of the two, the longest time
//   without messages and the first picture; then the index of 2,000, and the listing
//   of its folder alone.
// Times are the best of 5 rounds. The longest time without messages is given as the
// median and the worst of the rounds' longest, in wall time, and as the most processor
// time the main thread spent between two ticks (what the program itself held the
// window for: on a busy machine the wall time also holds the time given to others).
// Those of file mode and of the viewer's own index of 2,000 images are also given as
// ratios to the code before the index's one rule for a folder's files (commit e1710d4),
// whose figures were measured beside this code (kBefore).
// A quick run (XLUMO_BENCH_QUICK=1) takes one round of 100 and 45 images.
#include "BenchProcess.h"
#include "CoreFlags.h"
#include "MediumFiles.h"
#include "ScanBenchWindows.h"
#include "TNEWDATAFORM.h"
#include "TTimer.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace bench;
namespace fs = std::filesystem;

namespace {

const int kRounds = orQuick(5, 1);
const int kLarge = orQuick(2000, 100);
const int kIndexed = orQuick(900, 45);
constexpr int kSeries = 4;
constexpr int kSide = 256;

// One CT slice of series (Number % kSeries), its pixels from Number.
bool writeImage(const std::string& Path, int Number) {
  DcmFileFormat file;
  DcmDataset* data = file.getDataset();
  const int series = Number % kSeries + 1;
  const std::string root = "1.2.826.0.1.3680043.9.7433.5.";
  const std::string seriesUid = root + "1." + std::to_string(series);
  std::vector<Uint16> pixels(kSide * kSide);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<Uint16>((Number * 13 + i * 7) & 0x0FFF);
  const std::string position = "-125\\-125\\" + std::to_string(Number / kSeries);
  const bool ok = data->putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage).good() &&
                  data->putAndInsertString(DCM_SOPInstanceUID, (seriesUid + "." + std::to_string(Number)).c_str()).good() &&
                  data->putAndInsertString(DCM_StudyInstanceUID, (root + "1").c_str()).good() &&
                  data->putAndInsertString(DCM_SeriesInstanceUID, seriesUid.c_str()).good() &&
                  data->putAndInsertString(DCM_Modality, "CT").good() &&
                  data->putAndInsertString(DCM_PatientName, "Gross^Ordner").good() &&
                  data->putAndInsertString(DCM_PatientID, "XL-2000").good() &&
                  data->putAndInsertString(DCM_PatientBirthDate, "19600101").good() &&
                  data->putAndInsertString(DCM_StudyDate, "20240312").good() &&
                  data->putAndInsertString(DCM_SeriesNumber, std::to_string(series).c_str()).good() &&
                  data->putAndInsertString(DCM_SeriesDescription, "Thorax").good() &&
                  data->putAndInsertString(DCM_InstanceNumber, std::to_string(Number / kSeries + 1).c_str()).good() &&
                  data->putAndInsertString(DCM_ImagePositionPatient, position.c_str()).good() &&
                  data->putAndInsertString(DCM_ImageOrientationPatient, "1\\0\\0\\0\\1\\0").good() &&
                  data->putAndInsertString(DCM_PixelSpacing, "0.9\\0.9").good() &&
                  data->putAndInsertUint16(DCM_SamplesPerPixel, 1).good() &&
                  data->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2").good() &&
                  data->putAndInsertUint16(DCM_Rows, kSide).good() && data->putAndInsertUint16(DCM_Columns, kSide).good() &&
                  data->putAndInsertUint16(DCM_BitsAllocated, 16).good() &&
                  data->putAndInsertUint16(DCM_BitsStored, 12).good() &&
                  data->putAndInsertUint16(DCM_HighBit, 11).good() &&
                  data->putAndInsertUint16(DCM_PixelRepresentation, 0).good() &&
                  data->putAndInsertString(DCM_WindowCenter, "400").good() &&
                  data->putAndInsertString(DCM_WindowWidth, "1500").good() &&
                  data->putAndInsertUint16Array(DCM_PixelData, pixels.data(), pixels.size()).good();
  return ok && file.saveFile(Path.c_str(), EXS_LittleEndianExplicit).good();
}

bool writeFolder(const std::string& Folder, int Count) {
  fs::create_directories(Folder);
  for (int n = 0; n < Count; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "/IM%05d", n + 1);
    if (!writeImage(Folder + name, n)) return false;
  }
  return true;
}

std::string readText(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The index without the elements from Open to Close.
std::string without(std::string Text, const std::string& Open, const std::string& Close) {
  for (size_t at = Text.find(Open); at != std::string::npos; at = Text.find(Open, at)) {
    const size_t end = Text.find(Close, at);
    if (end == std::string::npos) break;
    Text.erase(at, end + Close.size() - at);
  }
  return Text;
}

// The index without its per-file stamps (the "file" group of each entry) and the
// viewer's mark, as another writer's index of the same files reads: nothing is checked
// against its files, nor is the folder listed.
std::string withoutStamps(const std::string& Text) { return without(without(Text, "<file>", "</file>"), "<!--", "-->"); }

// The main window of the benchmark.
class BenchDataform : public TNEWDATAFORM {
public:
  using TNEWDATAFORM::TNEWDATAFORM;
};

// The longest time without messages (median of the rounds) and the main thread's own
// work between two messages (most of the rounds) of commit e1710d4, in ms: that code is
// not built here, so its figures stand as measured, its benchmark and this one run one
// after the other, two rounds each, on the project's machine of 8 cores shared with
// other work (load about 11); each the mean of its two rounds (26.2 and 28.1, 26.4 and
// 26.3; 68.2 and 56.7, 83.2 and 80.4).
struct BeforeFigures {
  double gap, work;
};
constexpr BeforeFigures kBeforeFileMode{27.2, 26.4};
constexpr BeforeFigures kBeforeOwnIndex{62.5, 81.8};

// One scan's figures, in ms from its start.
struct Figures {
  double tree = 0;     // the rows stand in the browser tree
  double picture = 0;  // the first picture is painted
  double gap = 0;      // the longest time between two timer ticks until then
  double gapCpu = 0;   // the most processor time of the main thread between two ticks
};

struct Best {
  double tree = 1e300, picture = 1e300, gapCpu = 0;
  std::vector<double> gaps;
  void add(const Figures& f) {
    tree = std::min(tree, f.tree);
    picture = std::min(picture, f.picture);
    gapCpu = std::max(gapCpu, f.gapCpu);
    gaps.push_back(f.gap);
  }
  double medianGap() const {
    std::vector<double> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0 : sorted[sorted.size() / 2];
  }
  double worstGap() const { return gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end()); }
};

}  // namespace

int main() {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  char folderTemplate[] = "/tmp/xlumo_first_scan_bench_XXXXXX";
  if (!mkdtemp(folderTemplate)) return 1;
  const std::string folder = folderTemplate;
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  const std::string large = folder + "/large", indexed = folder + "/indexed";
  if (!writeFolder(large, kLarge) || !writeFolder(indexed, kIndexed)) {
    std::fprintf(stderr, "first_scan_bench: the images cannot be written\n");
    return 1;
  }

  StartProgram();
  auto* form = new BenchDataform(nullptr);
  if (!SetUpMainWindow(form)) {
    std::fprintf(stderr, "first_scan_bench: the rendering library does not load\n");
    return 1;
  }
  BrowserPanel* panel = SetUpMonitor();
  ListLoaded = true;
  const std::array<TimedViewport*, 4> viewports = SetUpViewports();

  // The window's pulse: a timer of 1 ms, whose ticks come only while messages are handled.
  // Between two ticks, the main thread's own processor time tells what the program spent
  // of the gap, and the rest is the time a busy machine gave to others.
  Clock::time_point lastTick;
  double lastTickCpu = 0;
  double longest = 0, longestCpu = 0;
  bool watching = false;
  TTimer pulse(nullptr);
  pulse.SetInterval(1);
  pulse.OnTimer = [&](TObject*) {
    const Clock::time_point now = Clock::now();
    const double cpu = threadCpuMs();
    if (watching) {
      longest = std::max(longest, ms(now - lastTick));
      longestCpu = std::max(longestCpu, cpu - lastTickCpu);
    }
    lastTickCpu = cpu;
    lastTick = now;
  };
  pulse.SetEnabled(true);

  Clock::time_point treeBuilt;
  form->OnScanTreeBuilt = [&] { treeBuilt = Clock::now(); };

  // One scan of the folder as at a start: an empty browser, nothing shown yet.
  const auto scan = [&](const std::string& at, Figures& figures) {
    form->Store.FreeAllSeries();
    for (TimedViewport* v : viewports) {
      v->SetSeriesSlot(199);
      v->painted = Clock::time_point();
    }
    panel->tree->Items()->Clear();
    form->lvAllList.clear();
    form->lvTempList.clear();
    form->lvBDTList.clear();
    Application->ProcessMessages();
    AbortFlag = false;
    ScanDone = false;
    StartPath = at;
    treeBuilt = Clock::time_point();
    const Clock::time_point start = Clock::now();
    lastTick = start;
    lastTickCpu = threadCpuMs();
    longest = 0;
    longestCpu = 0;
    watching = true;
    const int result = form->ScanContentFolder();
    // The time between the scan's last message and the first paint counts too.
    const Clock::time_point painted = viewports[0]->painted;
    const double paintedCpu = viewports[0]->paintedThreadCpu;
    watching = false;
    if (painted != Clock::time_point()) {
      longest = std::max(longest, ms(painted - lastTick));
      longestCpu = std::max(longestCpu, paintedCpu - lastTickCpu);
    }
    AbortFlag = false;
    Application->ProcessMessages();
    if (result != 0 || treeBuilt == Clock::time_point() || painted == Clock::time_point()) return false;
    figures = Figures{ms(treeBuilt - start), ms(painted - start), longest, longestCpu};
    return true;
  };
  const auto removeIndex = [](const std::string& at) {
    std::error_code ignored;
    fs::remove(at + "/content.xml", ignored);
    fs::remove_all(at + "/Thumb", ignored);
  };

  // ---- file mode ----
  Best fileMode;
  Figures figures;
  removeIndex(indexed);
  if (!scan(indexed, figures)) {  // warms the library, the scout rules and the file cache
    std::fprintf(stderr, "first_scan_bench: the scan of a folder without index failed\n");
    return 1;
  }
  for (int i = 0; i < kRounds; ++i) {
    removeIndex(large);
    if (!scan(large, figures)) {
      std::fprintf(stderr, "first_scan_bench: a file-mode round failed\n");
      return 1;
    }
    fileMode.add(figures);
  }

  // ---- index mode ----
  // The viewer's own index of each folder, as its first scan wrote it, and the same
  // entries as another writer's index.
  const std::string own = readText(indexed + "/content.xml");
  const std::string foreign = withoutStamps(own);
  const auto writeIndex = [&](const std::string& text) {
    std::ofstream(indexed + "/content.xml", std::ios::binary | std::ios::trunc) << text;
  };
  Best ownIndex, foreignIndex, largeIndex;
  for (int i = 0; i < kRounds; ++i) {
    writeIndex(own);
    const bool ownOk = scan(indexed, figures);
    ownIndex.add(figures);
    writeIndex(foreign);
    const bool foreignOk = scan(indexed, figures);
    foreignIndex.add(figures);
    const bool largeOk = scan(large, figures);
    largeIndex.add(figures);
    if (!ownOk || !foreignOk || !largeOk) {
      std::fprintf(stderr, "first_scan_bench: an index-mode round failed\n");
      return 1;
    }
  }

  std::printf("first scan: %d images without an index (%dx%d, 16 bit, %d series), best of %d rounds\n", kLarge, kSide,
              kSide, kSeries, kRounds);
  const auto gaps = [](const Best& b) {
    std::printf("longest time without messages %.1f ms (median of rounds; worst %.1f); the main thread's own work "
                "between two messages at most %.1f ms",
                b.medianGap(), b.worstGap(), b.gapCpu);
  };
  std::printf("first scan: file mode, tree built %.1f ms, first picture %.1f ms; ", fileMode.tree, fileMode.picture);
  gaps(fileMode);
  std::printf(" (goal: at most 100)\n");
  std::printf("first scan: index of %d images, the viewer's own: tree built %.1f ms, first picture %.1f ms; ", kIndexed,
              ownIndex.tree, ownIndex.picture);
  gaps(ownIndex);
  std::printf("\nfirst scan: index of %d images, another writer's (nothing checked): tree built %.1f ms, first picture "
              "%.1f ms; ",
              kIndexed, foreignIndex.tree, foreignIndex.picture);
  gaps(foreignIndex);
  std::printf("\nfirst scan: ratio checked / not checked index, tree %.2f, first picture %.2f (goal: at most 1.2)\n",
              ownIndex.tree / foreignIndex.tree, ownIndex.picture / foreignIndex.picture);
  std::printf("first scan: index of %d images, the viewer's own: tree built %.1f ms, first picture %.1f ms; ", kLarge,
              largeIndex.tree, largeIndex.picture);
  gaps(largeIndex);
  std::printf(" (goal: at most 100)\n");
  const auto before = [](const std::string& what, const Best& b, const BeforeFigures& was) {
    std::printf("first scan: ratio to the code before (e1710d4, measured beside it), %s: longest time without "
                "messages %.2f (%.1f ms before), the main thread's own work %.2f (%.1f ms before) (goal: at most "
                "1.1)\n",
                what.c_str(), b.medianGap() / was.gap, was.gap, b.gapCpu / was.work, was.work);
  };
  before("file mode", fileMode, kBeforeFileMode);
  before("the viewer's own index of " + std::to_string(kLarge) + " images", largeIndex, kBeforeOwnIndex);
  // The listing that the viewer's own index is checked against, as its reader lists.
  double listing = 1e300;
  size_t listed = 0;
  for (int i = 0; i < kRounds; ++i) {
    const Clock::time_point start = Clock::now();
    listed = TCaseBlindFolders().Files(large).size();
    listing = std::min(listing, ms(Clock::now() - start));
  }
  std::printf("first scan: the listing of the folder of %d images (%zu files): %.2f ms, %.1f %% of its index's tree\n",
              kLarge, listed, listing, 100 * listing / largeIndex.tree);
  pulse.SetEnabled(false);
  AbortFlag = true;
  form->Store.FreeAllSeries();
  run({"rm", "-rf", folder});
  std::fflush(stdout);
  std::_Exit(0);
}
