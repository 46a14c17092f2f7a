// Reads the index rows of every file of a 300-slice CT folder file by file (the
// scan of a folder without an index), once without and once with thumbnails,
// and compares the time per file with gdcmscanner reading the same tags from
// the same folder in the same run. Prints the ratios and the thumbnail cost.
// Then files that are no DICOM data (200 MB of zeros, 20 MB of text): what the
// scan spends on each (its row and its content.xml entry, both refused) beyond
// reading the file's first 4 KiB, measured in the same rounds.
// Last, what listing the rows of a second folder costs against the rows listed
// before: a study of other images (compared by their UIDs alone) against reading
// its rows, and a byte copy of the listed study against reading both files of
// each image.
// And images that share one SOP Instance UID (as some anonymisers write them), 500 to
// 2,000 of them: listing them (their rows, then telling them apart) against listing as
// many images with UIDs of their own, per image, and the longest time the window would
// go without its messages meanwhile.
#include "BenchProcess.h"
#include "QVContentXML.h"
#include "QVDicomStart.h"
#include "TBrowserThumbnail.h"
#include "TImageStore.h"
#include "TIndexRowReader.h"
#include "TRenderLibTable.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

using namespace bench;

namespace {

// A quick run (XLUMO_BENCH_QUICK=1): one round, 20 slices, 20 refusals of files of a tenth of the size.
const int kSlices = orQuick(300, 20);
const int kRounds = orQuick(5, 1);
const int kRefusals = orQuick(200, 20);  // of each non-DICOM file in a round
const int kRefusedMiB = orQuick(20, 2);  // the text; the zeros are ten times as large
// Images that share one SOP Instance UID, in folders of these sizes.
const std::vector<int> kSharedCounts = orQuick(std::vector<int>{500, 1000, 2000}, std::vector<int>{50, 100});

// A small CT image of one series: 64 x 64, 16 bit, its pixels from Number; the SOP
// Instance UID is Sop, or one of its own when that is empty.
bool writeImage(const std::string& Path, int Number, const std::string& Sop) {
  DcmFileFormat file;
  DcmDataset* data = file.getDataset();
  char uid[100];
  const std::string sop = Sop.empty() ? dcmGenerateUniqueIdentifier(uid, SITE_INSTANCE_UID_ROOT) : Sop;
  std::vector<Uint16> pixels(64 * 64);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<Uint16>((Number * 7 + i) & 0x0FFF);
  const bool ok = data->putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage).good() &&
                  data->putAndInsertString(DCM_SOPInstanceUID, sop.c_str()).good() &&
                  data->putAndInsertString(DCM_StudyInstanceUID, "1.2.826.0.1.3680043.9.7433.1.1").good() &&
                  data->putAndInsertString(DCM_SeriesInstanceUID, "1.2.826.0.1.3680043.9.7433.1.2").good() &&
                  data->putAndInsertString(DCM_Modality, "CT").good() &&
                  data->putAndInsertString(DCM_PatientName, "Geteilt^Uid").good() &&
                  data->putAndInsertString(DCM_SeriesNumber, "1").good() &&
                  data->putAndInsertString(DCM_InstanceNumber, std::to_string(Number).c_str()).good() &&
                  data->putAndInsertUint16(DCM_SamplesPerPixel, 1).good() &&
                  data->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2").good() &&
                  data->putAndInsertUint16(DCM_Rows, 64).good() && data->putAndInsertUint16(DCM_Columns, 64).good() &&
                  data->putAndInsertUint16(DCM_BitsAllocated, 16).good() &&
                  data->putAndInsertUint16(DCM_BitsStored, 12).good() &&
                  data->putAndInsertUint16(DCM_HighBit, 11).good() &&
                  data->putAndInsertUint16(DCM_PixelRepresentation, 0).good() &&
                  data->putAndInsertUint16Array(DCM_PixelData, pixels.data(), pixels.size()).good();
  return ok && file.saveFile(Path.c_str(), EXS_LittleEndianExplicit).good();
}

// The tags a row of the file scan is made of.
const char* const kTags[] = {"0010,0020", "0010,0010", "0010,0040", "0010,0030", "0008,0060",
                             "0008,1030", "0008,0020", "0020,0013", "0008,0018", "0008,103e",
                             "0018,0015", "0020,000d", "0020,0011", "0020,000e", "0008,0008"};

// The best of a few rounds, in ms per file: wall time, and processor time
// (this process's, and that of the programs it ran), which a busy machine
// disturbs less.
struct Best {
  double wall = 1e300, cpu = 1e300;
};

template <typename P, typename F>
Best best(P&& prepare, F&& round, size_t files) {
  Best result;
  for (int i = 0; i < kRounds; ++i) {
    prepare();
    double childCpu = 0;
    const double cpuStart = ownCpuMs();
    const auto start = Clock::now();
    if (!round(childCpu)) return Best{-1, -1};
    const double n = static_cast<double>(files);
    result.wall = std::min(result.wall, ms(Clock::now() - start) / n);
    result.cpu = std::min(result.cpu, (ownCpuMs() - cpuStart + childCpu) / n);
  }
  return result;
}

}  // namespace

int main() {
  char folderTemplate[] = "/tmp/xlumo_rows_bench_XXXXXX";
  if (!mkdtemp(folderTemplate)) return 1;
  const std::string folder = folderTemplate;
  const std::string medium = folder + "/medium";
  const std::string ct = medium + "/CT";
  if (run({XLUMO_SAMPLE_MEDIUM_TOOL, medium, std::to_string(kSlices)}, nullptr, true) != 0) {
    std::fprintf(stderr, "rows_bench: make-sample-medium failed\n");
    return 1;
  }
  std::vector<std::string> files;
  if (DIR* dir = opendir(ct.c_str())) {
    while (dirent* e = readdir(dir))
      if (e->d_type == DT_REG) files.push_back(ct + "/" + e->d_name);
    closedir(dir);
  }
  std::sort(files.begin(), files.end());

  TRenderLibTable lib;
  if (!lib.LoadRenderLibrary(XLUMO_BIN_DIR, "CalyxorV.dll") || lib.BindEntries() < 17) {
    std::fprintf(stderr, "rows_bench: the rendering library does not load\n");
    return 1;
  }
  TImageStore store;
  if (store.AllocStore() != kStoreOk) return 1;
  lib.WireStore(store);
  TIndexRowTable images, reports;
  TIndexRowReader reader(images, reports);
  TBrowserThumbnail thumbnails(store, lib);

  auto scan = [&](TBrowserThumbnail* writer) {
    reader.Attach(&store, &lib, writer);
    images.clear();
    for (const std::string& path : files) {
      uint64_t size = 0;
      if (reader.AddFileToList(path, size) != kRowsOk) return false;
    }
    return images.size() == files.size() && images.front().Caption != "UNKNOWN";
  };
  // Warm up the library (dictionary, scout rules) and the file cache.
  scan(nullptr);

  const auto nothing = [] {};
  // Every round writes its thumbnails anew, as the first scan of a medium does.
  const auto removeThumbnails = [&] { run({"rm", "-rf", ct + "/Thumb"}); };
  const Best rowsMs = best(nothing, [&](double&) { return scan(nullptr); }, files.size());
  const Best thumbMs = best(removeThumbnails, [&](double&) { return scan(&thumbnails); }, files.size());
  std::vector<std::string> scanner = {"gdcmscanner", "-d", ct};
  for (const char* tag : kTags) {
    scanner.push_back("-t");
    scanner.push_back(tag);
  }
  const Best gdcmMs = best(nothing, [&](double& cpu) { return run(scanner, &cpu, true) == 0; }, files.size());
  if (rowsMs.wall < 0 || thumbMs.wall < 0 || gdcmMs.wall < 0) {
    std::fprintf(stderr, "rows_bench: a round failed\n");
    return 1;
  }

  // ---- files that are no DICOM data ----
  const std::string zeros = folder + "/zeros.bin", text = folder + "/notes.txt";
  {
    // Sparse: its zeros cost no disk, and reading them costs what reading any file does.
    const int fd = ::open(zeros.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ftruncate(fd, off_t{10} * kRefusedMiB << 20) != 0) return 1;
    ::close(fd);
    std::string line = "Patienten-CD, bitte mit dem Viewer öffnen.\n";
    std::string block;
    while (block.size() < (1 << 20)) block += line;
    FILE* out = std::fopen(text.c_str(), "wb");
    if (!out) return 1;
    for (int i = 0; i < kRefusedMiB; ++i) std::fwrite(block.data(), 1, block.size(), out);
    std::fclose(out);
  }
  QVContentXML index;
  index.open(folder + "/content.xml");
  reader.Attach(&store, &lib, &thumbnails);
  const auto firstBytes = [&](const std::string& path) {
    return [&, path](double&) {
      uint8_t bytes[kDicomStartBytes];
      for (int i = 0; i < kRefusals; ++i) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::read(fd, bytes, sizeof bytes) != static_cast<ssize_t>(sizeof bytes)) return false;
        ::close(fd);
      }
      return true;
    };
  };
  const auto refused = [&](const std::string& path) {
    return [&, path](double&) {
      images.clear();
      for (int i = 0; i < kRefusals; ++i) {
        uint64_t size = 0;
        if (reader.AddFileToList(path, size) != kRowsOk) return false;
        try {
          index.addFile(path);
          return false;
        } catch (const std::exception&) {
          // No entry, as the index build drops it.
        }
      }
      return images.empty();
    };
  };
  struct Refusal {
    const char* what;
    std::string path;
    Best read, scan;
  };
  const std::string zerosWhat = std::to_string(10 * kRefusedMiB) + " MB of zeros",
                    textWhat = std::to_string(kRefusedMiB) + " MB of text";
  Refusal refusals[] = {{zerosWhat.c_str(), zeros, {}, {}}, {textWhat.c_str(), text, {}, {}}};
  for (Refusal& r : refusals) {
    r.read = best(nothing, firstBytes(r.path), kRefusals);
    r.scan = best(nothing, refused(r.path), kRefusals);
    if (r.read.wall < 0 || r.scan.wall < 0) {
      std::fprintf(stderr, "rows_bench: a non-DICOM round failed\n");
      return 1;
    }
  }

  // ---- listing the rows of a second folder ----
  const std::string copy = medium + "/COPY";
  if (run({"cp", "-r", ct, copy}) != 0) return 1;
  images.clear();
  reader.Attach(&store, &lib, nullptr);
  if (!scan(nullptr)) return 1;
  const TIndexRowTable listedRows = images;
  const auto inFolder = [&](const std::string& to, const std::string& uidSuffix) {
    TIndexRowTable moved = listedRows;
    for (TIndexRow& row : moved) {
      std::string& path = row.Column(IndexColumn::FileName);
      path = to + path.substr(ct.size());
      row.Column(IndexColumn::SopInstanceUid) += uidSuffix;
    }
    return moved;
  };
  const TIndexRowTable otherStudy = inFolder(copy, ".9"), byteCopy = inFolder(copy, "");
  TIndexRowTable listed, secondRows;
  // Every round lists the folder's rows anew against the rows listed before.
  const auto listing = [&](const TIndexRowTable& from, size_t kept) {
    return best([&] { listed = listedRows, secondRows = from; },
                [&](double&) {
                  TIndexRowReader::DropListedFiles(secondRows, listed);
                  return secondRows.size() == kept;
                },
                files.size());
  };
  const Best otherMs = listing(otherStudy, otherStudy.size());
  const Best copyMs = listing(byteCopy, 0);
  // What a comparison of each copy with its listed file reads at least: both files, in
  // blocks of 64 KiB.
  std::vector<char> block(64 * 1024);
  const Best readBothMs = best(
      nothing,
      [&](double&) {
        size_t total = 0;
        for (size_t i = 0; i < byteCopy.size(); ++i)
          for (const TIndexRow* row : {&byteCopy[i], &listedRows[i]}) {
            const int fd = ::open(row->Column(IndexColumn::FileName).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return false;
            for (ssize_t n; (n = ::read(fd, block.data(), block.size())) > 0;) total += static_cast<size_t>(n);
            ::close(fd);
          }
        return total > 0;
      },
      files.size());
  if (otherMs.wall < 0 || copyMs.wall < 0 || readBothMs.wall < 0) {
    std::fprintf(stderr, "rows_bench: a listing round failed\n");
    return 1;
  }

  // ---- images that share one SOP Instance UID ----
  struct Shared {
    int count;
    Best own, shared;
    double longestGapMs = 0;  // without messages, while the shared ones were told apart
  };
  std::vector<Shared> sharedRuns;
  reader.Attach(&store, &lib, nullptr);
  for (const int count : kSharedCounts) {
    Shared result{count, {}, {}};
    for (const bool share : {false, true}) {
      const std::string at = folder + (share ? "/shared-" : "/own-") + std::to_string(count);
      if (mkdir(at.c_str(), 0700) != 0) return 1;
      std::vector<std::string> paths;
      for (int n = 1; n <= count; ++n) {
        paths.push_back(at + "/IM" + std::to_string(n));
        if (!writeImage(paths.back(), n, share ? "1.2.826.0.1.3680043.9.7433.1.3" : "")) return 1;
      }
      // Each round lists the folder as a scan does, files read and told apart anew: a new
      // copy of the files, as the digest of a file is kept once it was read.
      int round = 0;
      std::string current;
      const auto copyFolder = [&] {
        current = at + "-" + std::to_string(++round);
        run({"cp", "-r", at, current});
      };
      Best& best_ = share ? result.shared : result.own;
      best_ = best(copyFolder,
                   [&](double&) {
                     images.clear();
                     for (int n = 1; n <= count; ++n) {
                       uint64_t size = 0;
                       if (reader.AddFileToList(current + "/IM" + std::to_string(n), size) != kRowsOk) return false;
                     }
                     TIndexRowTable none;
                     auto last = Clock::now();
                     double gap = 0;
                     TIndexRowReader::DropListedFiles(images, none, [&] {
                       const auto now = Clock::now();
                       gap = std::max(gap, ms(now - last));
                       last = now;
                       return true;
                     });
                     gap = std::max(gap, ms(Clock::now() - last));
                     if (share) result.longestGapMs = std::max(result.longestGapMs, gap);
                     return images.size() == size_t(count);
                   },
                   size_t(count));
      if (best_.wall < 0) {
        std::fprintf(stderr, "rows_bench: a shared-UID round failed\n");
        return 1;
      }
    }
    sharedRuns.push_back(result);
  }

  std::printf("rows: %zu files of a CT folder (512x512, 16 bit), best of %d rounds\n", files.size(), kRounds);
  for (const auto& [what, rows, thumb, gdcm] :
       {std::tuple{"time", rowsMs.wall, thumbMs.wall, gdcmMs.wall}, std::tuple{"cpu ", rowsMs.cpu, thumbMs.cpu, gdcmMs.cpu}}) {
    std::printf("rows: %s rows %.3f ms per file, rows and thumbnails %.3f ms, gdcmscanner %.3f ms\n", what, rows,
                thumb, gdcm);
    std::printf("rows: %s ratio rows / gdcmscanner = %.2f (goal: at most 1.5), with thumbnails %.2f (goal: at most 3)\n",
                what, rows / gdcm, thumb / gdcm);
    std::printf("rows: %s thumbnail cost %.3f ms per image (goal: at most 0.3)\n", what, thumb - rows);
  }
  for (const Refusal& r : refusals) {
    for (const auto& [what, read, scan] :
         {std::tuple{"time", r.read.wall, r.scan.wall}, std::tuple{"cpu ", r.read.cpu, r.scan.cpu}})
      std::printf("rows: %s no DICOM data, %s: row and content entry refused in %.4f ms; its first 4 KiB read in "
                  "%.4f ms; beyond that %.4f ms (goal: at most 0.05)\n",
                  what, r.what, scan, read, scan - read);
  }
  for (const auto& [what, other, rowsRead, copied, readBoth] :
       {std::tuple{"time", otherMs.wall, rowsMs.wall, copyMs.wall, readBothMs.wall},
        std::tuple{"cpu ", otherMs.cpu, rowsMs.cpu, copyMs.cpu, readBothMs.cpu}}) {
    std::printf("rows: %s listing a second folder, a study of other images: %.4f ms per row, %.3f of reading its row "
                "(goal: at most 0.25)\n",
                what, other, other / rowsRead);
    std::printf("rows: %s listing a second folder, a byte copy of the listed study: %.3f ms per row, %.2f of reading "
                "both files (%.3f ms; goal: at most 1.5)\n",
                what, copied, copied / readBoth, readBoth);
  }
  for (const Shared& r : sharedRuns)
    for (const auto& [what, own, shared] :
         {std::tuple{"time", r.own.wall, r.shared.wall}, std::tuple{"cpu ", r.own.cpu, r.shared.cpu}})
      std::printf("rows: %s %d images of one SOP UID listed in %.4f ms per image, with UIDs of their own %.4f ms; "
                  "ratio %.2f (goal: at most 1.5)\n",
                  what, r.count, shared, own, shared / own);
  for (const Shared& r : sharedRuns)
    std::printf("rows: %d images of one SOP UID: longest time without messages while told apart %.1f ms (goal: at "
                "most 100)\n",
                r.count, r.longestGapMs);
  if (sharedRuns.size() >= 2)
    for (const auto& [what, last, first] :
         {std::tuple{"time", sharedRuns.back().shared.wall, sharedRuns.front().shared.wall},
          std::tuple{"cpu ", sharedRuns.back().shared.cpu, sharedRuns.front().shared.cpu}})
      std::printf("rows: %s images of one SOP UID, per image at %d against %d images: ratio %.2f (goal: at most 1.5, "
                  "linear)\n",
                  what, sharedRuns.back().count, sharedRuns.front().count, last / first);
  run({"rm", "-rf", folder});
  return 0;
}
