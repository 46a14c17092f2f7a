// Builds a content index for a folder of small DICOM files and reads it back,
// for 500 and 2,000 files, and prints the time per entry. Baselines in the same
// run: DCMTK loading every file twice (what a build reads at the least) and the
// XML library parsing the written index. A quick run (XLUMO_BENCH_QUICK=1) takes
// 50 and 200 files.
#include "BenchMode.h"
#include "QVConfigRepository.h"
#include "QVContentDICOM.h"
#include "QVContentXML.h"
#include "QVSingleton.h"
#include "QVXMLDataset.h"
#include "TQVPath.h"
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Converts to a floating-point count of milliseconds, so fractions survive: 1,500,000 ns gives
// 1.5.
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Writes IM0 to IM(count-1), all with one study and one series UID. measure() builds the same
// names again for its loading baseline, so a change of naming has to be made in both.
void writeSeries(const std::string& folder, int count) {
  fs::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    DcmFileFormat format;
    DcmDataset* d = format.getDataset();
    const std::string n = std::to_string(i);
    d->putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
    d->putAndInsertString(DCM_SOPInstanceUID, ("1.2.826.0.1.3680043.9.7.4." + n).c_str());
    d->putAndInsertString(DCM_Modality, "CT");
    // A backslash separates the values of a DICOM attribute. Only file 0 is a localizer; the
    // others are axial slices.
    d->putAndInsertString(DCM_ImageType, i == 0 ? "ORIGINAL\\PRIMARY\\LOCALIZER" : "ORIGINAL\\PRIMARY\\AXIAL");
    d->putAndInsertString(DCM_PatientName, "Doe^John");
    d->putAndInsertString(DCM_PatientID, "P1");
    d->putAndInsertString(DCM_StudyInstanceUID, "1.2.826.0.1.3680043.9.7.2");
    d->putAndInsertString(DCM_SeriesInstanceUID, "1.2.826.0.1.3680043.9.7.3");
    d->putAndInsertString(DCM_InstanceNumber, n.c_str());
    // The file number serves as the z coordinate, so no two slices share a position: file 7 gets
    // -125.5\-130\7.
    d->putAndInsertString(DCM_ImagePositionPatient, ("-125.5\\-130\\" + n).c_str());
    d->putAndInsertString(DCM_ImageOrientationPatient, "1\\0\\0\\0\\1\\0");
    d->putAndInsertString(DCM_PixelSpacing, "0.48828125\\0.48828125");
    // An image: a file without pixel data gets no entry.
    d->putAndInsertUint16(DCM_Rows, 4);
    d->putAndInsertUint16(DCM_Columns, 4);
    d->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    d->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    d->putAndInsertUint16(DCM_BitsAllocated, 16);
    d->putAndInsertUint16(DCM_BitsStored, 12);
    d->putAndInsertUint16(DCM_HighBit, 11);
    d->putAndInsertUint16(DCM_PixelRepresentation, 0);
    // 16 values match 4 rows of 4 columns with one 16-bit sample each; a change of the size above
    // needs a change here too.
    const Uint16 pixels[16] = {};
    d->putAndInsertUint16Array(DCM_PixelData, pixels, 16);
    format.saveFile((folder + "/IM" + n).c_str(), EXS_LittleEndianExplicit);
  }
}

// Times are totals in milliseconds for the whole folder; entries counts what the walk through the
// index returned.
struct Figures {
  double build, read, load, parse;
  int entries;
};

// The order matters: the build has to come before the read and the parse, which both open the
// content.xml in the folder.
Figures measure(const std::string& folder, int count) {
  writeSeries(folder, count);
  Figures f{};

  auto start = Clock::now();
  QVContentXML builder;
  builder.buildIndex(folder, "*.*");
  f.build = ms(Clock::now() - start);

  start = Clock::now();
  // A second object, so the entries come from the written file and not from what the builder holds
  // in memory.
  QVContentXML index;
  index.open(folder + "/content.xml");
  for (auto entry = index.getFirstDICOM(); entry; entry = index.getNextDICOM()) ++f.entries;
  f.read = ms(Clock::now() - start);

  start = Clock::now();
  // For 500 files this makes 1,000 loads, each into a new DcmFileFormat, so creating and
  // destroying it is part of the time.
  for (int i = 0; i < count; ++i)
    for (int pass = 0; pass < 2; ++pass) {
      DcmFileFormat format;
      format.loadFile((folder + "/IM" + std::to_string(i)).c_str());
    }
  f.load = ms(Clock::now() - start);

  start = Clock::now();
  QVXMLDataset parsed(TQVFilename(folder + "/content.xml"));
  parsed.load("");
  f.parse = ms(Clock::now() - start);
  return f;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/xlumo_content_bench_XXXXXX";
  // mkdtemp replaces the X characters in place, hence the writable array, copied to root only
  // afterwards.
  if (!mkdtemp(pattern)) return 1;
  const std::string root = pattern;
  QVSingletonHolder<QVConfigRepository>::Instance().registerDirectory(TQVPath(XLUMO_DATA_DIR));

  // The large folder has four times the files of the small one in both modes, which the linearity
  // figures rely on.
  const int smallCount = bench::orQuick(500, 50), largeCount = bench::orQuick(2000, 200);
  const Figures small = measure(root + "/small", smallCount);
  const Figures large = measure(root + "/large", largeCount);
  // KEEP set to any value, even an empty one, leaves the folder in place. The removal comes before
  // the count check, so a failed run cleans up too.
  if (!std::getenv("KEEP")) fs::remove_all(root);
  // The times per entry divide by the requested counts, so they mean something only if every file
  // came back as an entry.
  if (small.entries != smallCount || large.entries != largeCount) {
    std::fprintf(stderr, "content_index_bench: read %d and %d entries\n", small.entries, large.entries);
    return 1;
  }

  // Milliseconds in total to microseconds per entry: 50 ms over 2,000 entries is 25 us.
  const auto perEntry = [](double total, int n) { return 1000.0 * total / n; };
  std::printf("content index of %d entries\n", large.entries);
  std::printf("  build: %8.1f ms, %7.1f us per entry; DCMTK loading each file twice %7.1f us (ratio %.2f)\n",
              large.build, perEntry(large.build, largeCount), perEntry(large.load, largeCount),
              large.build / large.load);
  std::printf("  read:  %8.1f ms, %7.1f us per entry; parse alone %7.1f us (ratio %.2f)\n",
              large.read, perEntry(large.read, largeCount), perEntry(large.parse, largeCount),
              large.read / large.parse);
  // A ratio near 1 means the time grows in step with the entries; quadratic growth would come out
  // near 4.
  std::printf("linearity, per-entry time of %d over %d entries: build ratio %.2f, read ratio %.2f\n", largeCount,
              smallCount, perEntry(large.build, largeCount) / perEntry(small.build, smallCount),
              perEntry(large.read, largeCount) / perEntry(small.read, smallCount));
  return 0;
}
