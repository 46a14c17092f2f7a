// The folder scan and the first picture, each against the pieces it is made of,
// measured in the same run, the rounds of a figure and its pieces interleaved
// (best of 5 rounds, in wall time and in processor time, which a busy machine
// disturbs less); a scan's clock stops when its rows stand in the browser tree,
// before the scan's closing pause:
// - file mode: a 300-slice CT folder without an index until the browser tree holds
//   the study, per file, against AddFileToList with thumbnail + building content.xml
//   + reading it back;
// - index mode: a content.inv of one row per file, tree included, per row, against
//   gdcmscanner per file over the folder's files;
// - first picture: from opening the study to the first image painted, against one
//   LoadImageFile and one RenderViewport of that image;
// - damaged and foreign files: a folder of 100 CT images with a 300 MB RIFF video,
//   a 100 MB ZIP, a 50 MB file of a meta header and zeros and a 50 MB image cut
//   inside an element header with zeros behind, against the same folder without
//   them, and the rendering library's header query on each of the four, held in
//   memory.
// A quick run (XLUMO_BENCH_QUICK=1) takes one round of 20 slices and a tenth of the
// sizes.
#include "BenchProcess.h"
#include "BrowserKey.h"
#include "CoreFlags.h"
#include "Dicom.h"
#include "Folders.h"
#include "FormTables.h"
#include "MonitorList.h"
#include "QVConfigRepository.h"
#include "Settings.h"
#include "TApplication.h"
#include "TCanvas.h"
#include "TImage.h"
#include "TBrowserThumbnail.h"
#include "TElTree.h"
#include "TIndexRowReader.h"
#include "TNEWDATAFORM.h"
#include "TQVPath.h"
#include "RenderRecords.h"
#include "ScanBenchWindows.h"
#include "WinApi.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace bench;
namespace fs = std::filesystem;

namespace {

const int kSlices = orQuick(300, 20);
const int kRounds = orQuick(5, 1);
const int kMixedImages = orQuick(100, 10);
// The sizes of the foreign and damaged files: a tenth in a quick run.
const uint64_t kMiB = orQuick(uint64_t{1} << 20, (uint64_t{1} << 20) / 10);

// The least wall and processor time of the rounds of one figure, in ms.
struct Best {
  double wall = 1e300, cpu = 1e300;
  void add(double w, double c) {
    wall = std::min(wall, w);
    cpu = std::min(cpu, c);
  }
  Best per(double n) const { return Best{wall / n, cpu / n}; }
  Best operator+(const Best& o) const { return Best{wall + o.wall, cpu + o.cpu}; }
};

// A moment of a round, in wall and processor time.
struct Mark {
  Clock::time_point wall;
  double cpu = 0;
  static Mark now() { return Mark{Clock::now(), ownCpuMs()}; }
};

// Runs one round of a figure into result, timed to its end or to the mark the
// round leaves in end; false when the round failed.
template <typename F>
bool timed(Best& result, F&& round, const Mark* end = nullptr) {
  double child = 0;
  const Mark start = Mark::now();
  if (!round(child)) return false;
  const Mark stop = end ? *end : Mark::now();
  result.add(ms(stop.wall - start.wall), stop.cpu - start.cpu + child);
  return true;
}

// The main window of the benchmark: its scan opens nothing, so that the file and
// index rounds end with the tree.
class BenchDataform : public TNEWDATAFORM {
public:
  using TNEWDATAFORM::TNEWDATAFORM;
  void OpenBrowserItem(TElTreeItem* Item, TForm* Viewport) override {
    if (opens) TNEWDATAFORM::OpenBrowserItem(Item, Viewport);
  }
  bool opens = false;
};

void removeIndex(const std::string& folder) {
  std::error_code ignored;
  fs::remove(folder + "/content.xml", ignored);
  fs::remove_all(folder + "/Thumb", ignored);
}

// A content.inv of one row per file: one patient, one study, one series.
void writeContentInv(const std::string& folder, const std::vector<std::string>& files) {
  std::ofstream out(folder + "/content.inv", std::ios::binary);
  out << files.size() << "\r\n";
  const char* s = ";;;";
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string name = fs::path(files[i]).filename().string();
    out << "MUELLER^JUERGEN" << s << "XL-0815" << s << "12.03.2024\xA7" "1.2.826.0.1.3680043.9.7433.2.1" << s << "2"
        << s << i + 1 << s << name << s << "24.11.1958" << s << "CT" << s << "M" << s << "CT Thorax" << s
        << "1.2.826.0.1.3680043.9.7433.2.1.1." << i + 1 << s << "Thorax" << s << "0" << s
        << "1.2.826.0.1.3680043.9.7433.2.1.1\r\n";
  }
}

// A file of size bytes that starts with head, the rest filled with bytes of no meaning.
bool writeFile(const std::string& path, const std::string& head, uint64_t size) {
  std::ofstream out(path, std::ios::binary);
  out << head;
  std::string block(1 << 20, '\0');
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(1 + (i * 7) % 250);
  for (uint64_t left = size - head.size(); left > 0;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
    out.write(block.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  return static_cast<bool>(out);
}

std::string little32(uint32_t v) {
  return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file of head and zeros up to size bytes, sparse.
bool writeZerosBehind(const std::string& path, const std::string& head, uint64_t size) {
  std::ofstream(path, std::ios::binary) << head;
  std::error_code error;
  fs::resize_file(path, size, error);
  return !error;
}

// The damaged and foreign files of the mixed folder: a RIFF video, a ZIP, an image
// cut off behind its meta header, and one cut at byte 5 of the header of its
// patient's name, zeros in place of the rest.
std::vector<std::string> writeForeignFiles(const std::string& folder, const std::string& image) {
  const std::string riff = folder + "/video.avi", zip = folder + "/archive.zip", cut = folder + "/IMCUT",
                    cutHeader = folder + "/IMCUTHEADER";
  const uint64_t riffSize = 300 * kMiB;
  const std::string dicom = readFile(image);
  const uint32_t metaLength = static_cast<uint8_t>(dicom[140]) | static_cast<uint8_t>(dicom[141]) << 8 |
                              static_cast<uint8_t>(dicom[142]) << 16 | uint32_t{static_cast<uint8_t>(dicom[143])} << 24;
  const size_t name = dicom.find(std::string("\x10\x00\x10\x00PN", 6), 144 + metaLength);
  const bool ok = writeFile(riff, "RIFF" + little32(static_cast<uint32_t>(riffSize - 8)) + "AVI LIST", riffSize) &&
                  writeFile(zip, std::string("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10), 100 * kMiB) &&
                  writeZerosBehind(cut, dicom.substr(0, 144 + metaLength), 50 * kMiB) &&
                  name != std::string::npos && writeZerosBehind(cutHeader, dicom.substr(0, name + 5), 50 * kMiB);
  if (!ok) return {};
  return {riff, zip, cut, cutHeader};
}

}  // namespace

int main() {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  char folderTemplate[] = "/tmp/xlumo_scan_bench_XXXXXX";
  if (!mkdtemp(folderTemplate)) return 1;
  const std::string folder = folderTemplate;
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  const std::string medium = folder + "/medium";
  const std::string ct = medium + "/CT";
  if (run({XLUMO_SAMPLE_MEDIUM_TOOL, medium, std::to_string(kSlices)}, nullptr, true) != 0) {
    std::fprintf(stderr, "scan_bench: make-sample-medium failed\n");
    return 1;
  }
  std::vector<std::string> files;
  for (const fs::directory_entry& e : fs::directory_iterator(ct)) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());

  StartProgram();
  auto* form = new BenchDataform(nullptr);
  if (!SetUpMainWindow(form)) {
    std::fprintf(stderr, "scan_bench: the rendering library does not load\n");
    return 1;
  }
  BrowserPanel* panel = SetUpMonitor();

  const auto clearTree = [&] {
    panel->tree->Items()->Clear();
    form->lvAllList.clear();
    form->lvTempList.clear();
  };

  // The scan's rounds end when the tree holds the rows.
  Mark treeBuilt;
  form->OnScanTreeBuilt = [&] { treeBuilt = Mark::now(); };

  // ---- file mode ----
  const auto scanFiles = [&](double&) {
    removeIndex(ct);
    clearTree();
    StartPath = ct;
    return form->ScanContentFolder() == 0 && panel->tree->Items()->Count() == 4;
  };
  double unused = 0;
  scanFiles(unused);  // warms the library, the scout rules and the file cache
  TBrowserThumbnail thumbnails(form->Store, form->RenderLib);
  TIndexRowTable images, reports;
  TIndexRowReader reader(images, reports);
  reader.Attach(&form->Store, &form->RenderLib, &thumbnails);
  const auto addFiles = [&](double&) {
    images.clear();
    for (const std::string& path : files) {
      uint64_t size = 0;
      reader.AddFileToList(path, size);
    }
    return images.size() == files.size();
  };
  const auto buildXml = [&](double&) {
    form->BuildContentXml(ct);
    return FileExists(ct + "/content.xml");
  };
  const auto readXml = [&](double&) {
    images.clear();
    return reader.ReadContentXml(ct, false) == kRowsOk && images.size() == files.size();
  };
  Best fileScan, addBest, buildBest, readBest;
  for (int i = 0; i < kRounds; ++i) {
    bool ok = timed(fileScan, scanFiles, &treeBuilt);
    removeIndex(ct);
    ok = ok && timed(addBest, addFiles);
    removeIndex(ct);
    ok = ok && timed(buildBest, buildXml) && timed(readBest, readXml);
    if (!ok) {
      std::fprintf(stderr, "scan_bench: a file-mode round failed\n");
      return 1;
    }
  }
  const double n = static_cast<double>(files.size());
  const Best scanPerFile = fileScan.per(n), add = addBest.per(n), build = buildBest.per(n), read = readBest.per(n);
  const Best pieces = add + build + read;

  // ---- index mode ----
  removeIndex(ct);
  writeContentInv(ct, files);
  std::vector<std::string> scanner = {"gdcmscanner", "-d", ct};
  for (const char* tag : {"0010,0010", "0010,0020", "0010,0030", "0010,0040", "0008,0020", "0008,0060", "0008,1030",
                          "0008,0018", "0008,103e", "0020,000d", "0020,000e", "0020,0011", "0020,0013"}) {
    scanner.push_back("-t");
    scanner.push_back(tag);
  }
  Best indexBest, gdcmBest;
  for (int i = 0; i < kRounds; ++i) {
    const bool ok = timed(indexBest,
                          [&](double&) {
                            clearTree();
                            StartPath = ct;
                            return form->ScanContentFolder() == 0 && form->lvAllList.size() == files.size();
                          },
                          &treeBuilt) &&
                    timed(gdcmBest, [&](double& cpu) { return run(scanner, &cpu, true) == 0; });
    if (!ok) {
      std::fprintf(stderr, "scan_bench: an index-mode round failed\n");
      return 1;
    }
  }
  const Best indexScan = indexBest.per(n), gdcm = gdcmBest.per(n);

  // ---- first picture ----
  fs::remove(ct + "/content.inv");
  clearTree();
  StartPath = ct;
  form->ScanContentFolder();
  const std::array<TimedViewport*, 4> viewports = SetUpViewports();
  TElTreeItem* study = panel->tree->Items()->RootItem(0)->Children(0);
  form->opens = true;
  // From the opening to the first paint (the rest of the series is not loaded),
  // interleaved with one LoadImageFile and one RenderViewport of an image.
  const int32_t slot = 10;
  const auto pieceLoad = [&](double&) {
    form->Store.FreeSeries(slot);
    if (form->Store.AllocImageRecords(slot, 1) != 1) return false;
    form->Store.CurrentSeries = slot;
    form->Store.CurrentImage = 1;
    form->Store.SeriesRecords(slot)->ImageCount = 1;
    uint64_t size = 0;
    if (form->Loader.LoadImageFile(files[1], size) != kLoadOk) return false;
    viewports[1]->FSeriesSlot = slot;
    viewports[1]->RenderViewport(viewports[1]->PAN_TEMP[0]->Canvas()->Handle(), 1, 0, 1);
    return true;
  };
  Best firstPaint, loadRender;
  for (int i = 0; i < kRounds; ++i) {
    for (TimedViewport* v : viewports) v->painted = Clock::time_point();
    AbortFlag = false;
    const double cpu = ownCpuMs();
    const auto start = Clock::now();
    form->OpenBrowserItem(study, nullptr);
    AbortFlag = false;
    // What waits for the event loop (the other viewports' paints) is done before the next round,
    // as it is between two openings in the program.
    Application->ProcessMessages();
    if (viewports[0]->painted != Clock::time_point())
      firstPaint.add(ms(viewports[0]->painted - start), viewports[0]->paintedCpu - cpu);
    if (!timed(loadRender, pieceLoad)) {
      std::fprintf(stderr, "scan_bench: loading an image failed\n");
      return 1;
    }
    Application->ProcessMessages();
  }

  // ---- damaged and foreign files ----
  const std::string plain = folder + "/plain", mixed = folder + "/mixed";
  fs::create_directories(plain);
  fs::create_directories(mixed);
  for (int i = 0; i < kMixedImages; ++i) {
    const fs::path file = files[static_cast<size_t>(i)];
    fs::copy_file(file, plain / file.filename());
    fs::copy_file(file, mixed / file.filename());
  }
  const std::vector<std::string> foreign = writeForeignFiles(mixed, files[0]);
  if (foreign.empty()) {
    std::fprintf(stderr, "scan_bench: the damaged and foreign files cannot be written\n");
    return 1;
  }
  form->opens = false;
  size_t plainRows = 0, mixedRows = 0;
  const auto scanFolder = [&](const std::string& path, size_t& rows) {
    return [&, path](double&) {
      removeIndex(path);
      clearTree();
      StartPath = path;
      const bool ok = form->ScanContentFolder() == 0;
      rows = form->lvAllList.size();
      return ok;
    };
  };
  Best plainBest, mixedBest;
  for (int i = 0; i < kRounds; ++i) {
    if (!timed(plainBest, scanFolder(plain, plainRows), &treeBuilt) ||
        !timed(mixedBest, scanFolder(mixed, mixedRows), &treeBuilt)) {
      std::fprintf(stderr, "scan_bench: a round of the mixed folder failed\n");
      return 1;
    }
  }
  std::vector<Best> queries(foreign.size());
  std::vector<int16_t> answers(foreign.size());
  for (size_t k = 0; k < foreign.size(); ++k) {
    const std::string bytes = readFile(foreign[k]);
    for (int i = 0; i < kRounds; ++i) {
      TDatasetHandle handle{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), nullptr};
      THeaderInfo info{};
      timed(queries[k], [&](double&) {
        answers[k] = form->RenderLib.P_GetDOHeaderInfoEx(&handle, &info, 0);
        return true;
      });
      form->RenderLib.P_FreeOffisDataset(&handle);
    }
  }

  std::printf("scan: file mode, %zu files of a CT folder without index (512x512, 16 bit), best of %d rounds\n",
              files.size(), kRounds);
  for (const bool wall : {true, false}) {
    const char* what = wall ? "time" : "cpu ";
    auto v = [&](const Best& b) { return wall ? b.wall : b.cpu; };
    std::printf("scan: %s scan %.3f ms per file; pieces %.3f ms (rows with thumbnail %.3f, content.xml built %.3f, "
                "read back %.3f)\n",
                what, v(scanPerFile), v(pieces), v(add), v(build), v(read));
    std::printf("scan: %s ratio scan / pieces = %.2f (goal: at most 1.2)\n", what, v(scanPerFile) / v(pieces));
    std::printf("scan: %s index mode, content.inv of %zu rows, tree included: %.4f ms per row; gdcmscanner %.3f ms "
                "per file\n",
                what, files.size(), v(indexScan), v(gdcm));
    std::printf("scan: %s ratio index row / gdcmscanner file = %.2f (goal: at most 0.5)\n", what,
                v(indexScan) / v(gdcm));
    std::printf("scan: %s first picture %.2f ms from opening the study; one LoadImageFile + RenderViewport %.2f ms\n",
                what, v(firstPaint), v(loadRender));
    std::printf("scan: %s ratio first picture / (load + render) = %.2f (goal: at most 3)\n", what,
                v(firstPaint) / v(loadRender));
    std::printf("scan: %s %d CT images %.1f ms (%zu rows); with a RIFF, a ZIP, a meta header + zeros and an image "
                "cut in a header + zeros (%d, %d, %d, %d MB) %.1f ms (%zu rows)\n",
                what, kMixedImages, v(plainBest), plainRows, static_cast<int>(300 * kMiB >> 20),
                static_cast<int>(100 * kMiB >> 20), static_cast<int>(50 * kMiB >> 20),
                static_cast<int>(50 * kMiB >> 20), v(mixedBest), mixedRows);
    std::printf("scan: %s ratio with / without the damaged and foreign files = %.2f (goal: at most 1.1)\n", what,
                v(mixedBest) / v(plainBest));
  }

  // The image cut in a header gives the header up to its cut; the others are no DICOM data.
  for (size_t k = 0; k < foreign.size(); ++k)
    std::printf("scan: header query on %s: %.4f ms, answer %d (goal: at most 1 ms, %s)\n",
                fs::path(foreign[k]).filename().c_str(), queries[k].wall, answers[k],
                k + 1 == foreign.size() ? "the header up to the cut" : "an error");
  AbortFlag = true;
  form->Store.FreeAllSeries();
  run({"rm", "-rf", folder});
  std::fflush(stdout);
  std::_Exit(0);
}
