#include "TImageLoader.h"

#include "DicomFiles.h"
#include "DicomWrapper.h"
#include "PasswordKey.h"
#include "RenderLibrary.h"
#include "Settings.h"
#include "TImageStore.h"
#include "TRenderLibTable.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <set>

namespace {

using dicomfiles::Image;

// Counts the calls that the loader makes and answers its questions from plain fields, so a test
// can set up a viewport's state and read back what it was told.
struct RecordingViewport : ILoadViewport {
  // A slot that no test here loads, so a viewport left as it is shows an empty series.
  int32_t slot = 199;
  bool force = false;
  std::set<std::pair<int32_t, int32_t>> shown;
  // -1 means that SetScoutInImage was not called, which a bool could not tell from a call with
  // false.
  int scoutInImage = -1;
  int scrollBarUpdates = 0, redraws = 0, progress = 0;
  int32_t SeriesSlot() const override { return slot; }
  void SetSeriesSlot(int32_t s) override { slot = s; }
  void SetScoutInImage(bool on) override { scoutInImage = on ? 1 : 0; }
  bool ForceScoutLines() const override { return force; }
  bool ShowsImage(int32_t s, int32_t i) const override { return shown.count({s, i}) != 0; }
  void UpdateScrollBar() override { ++scrollBarUpdates; }
  void RedrawViewport() override { ++redraws; }
  void DrawLoadProgress() override { ++progress; }
};

// Functions left empty mean no side effect, no abort and a refused password, so a test sets just
// those it is about.
struct RecordingSink : ILoadSink {
  std::vector<ILoadViewport*> viewports;
  std::vector<ILoadViewport*> selected;
  std::function<void()> onMessages;
  std::function<bool()> abort;
  std::function<bool()> password;
  void SelectViewport(ILoadViewport* v) override { selected.push_back(v); }
  std::vector<ILoadViewport*> Viewports() override { return viewports; }
  void ProcessMessages() override {
    if (onMessages) onMessages();
  }
  bool AbortRequested() const override { return abort && abort(); }
  bool AskPassword() override { return password && password(); }
  void FileHoldsOther(const std::string& path) override { others.push_back(path); }
  // The paths in the order they were reported, which the identity tests compare with the refused
  // rows.
  std::vector<std::string> others;
};

class Loader : public testing::Test {
protected:
  void SetUp() override {
    // A fatal failure in SetUp makes googletest skip the test body, so no test runs on a store
    // that was not allocated.
    ASSERT_EQ(store.AllocStore(), kStoreOk);
    Library().WireStore(store);
    loader.SetSink(&sink);
  }

  // Writes the image and loads it into (slot, image), whose records exist.
  int32_t load(const Image& image, int32_t slot = 0, int32_t n = 1,
               E_TransferSyntax xfer = EXS_LittleEndianExplicit) {
    // The counter gives each file its own name, f0.dcm, f1.dcm and so on, so a later load in a
    // test does not overwrite an earlier file.
    const std::string path = folder / ("f" + std::to_string(files++) + ".dcm");
    EXPECT_TRUE(dicomfiles::write(image, path, xfer));
    return loadPath(path, slot, n);
  }
  int32_t loadPath(const std::string& path, int32_t slot = 0, int32_t n = 1) {
    // Records are allocated only for an unused image, so loading into the same (slot, n) again
    // tests a reload into existing records. On success AllocImageRecords returns the image number.
    if (!store.IsImageSlotUsed(slot, n)) {
      EXPECT_EQ(store.AllocImageRecords(slot, n), n);
    }
    store.CurrentSeries = slot;
    store.CurrentImage = n;
    // Zero lets the loader find the file size itself; tests that check the size call LoadImageFile
    // directly.
    uint64_t size = 0;
    return loader.LoadImageFile(path, size);
  }
  std::string write(const Image& image, E_TransferSyntax xfer = EXS_LittleEndianExplicit) {
    const std::string path = folder / ("f" + std::to_string(files++) + ".dcm");
    EXPECT_TRUE(dicomfiles::write(image, path, xfer));
    return path;
  }
  // These accessors dereference what the store returns without a check, so the records of (slot,
  // n), and for bitmap the frame too, must exist.
  TImageRecord& record(int32_t slot = 0, int32_t n = 1) { return *store.ImageRecords(slot, n); }
  TWindowParams& window(int32_t slot = 0, int32_t n = 1) { return *store.WindowParams(slot, n); }
  const TDisplayBitmap& bitmap(int32_t frame = 0, int32_t slot = 0, int32_t n = 1) {
    return *store.FrameBitmaps(slot, n)->Frame(frame);
  }

  dicomfiles::TempFolder folder;
  TImageStore store;
  // Built from store, which therefore has to be declared above it; members are created in the
  // order of their declaration.
  TImageLoader loader{store, Library(), XLUMO_BIN_DIR};
  RecordingSink sink;
  int files = 0;
};

// Asks for both the flag and the data, so a flag left set on a bitmap without pixels does not
// pass.
bool allocated(const TDisplayBitmap& b) { return (b.Flags & DISPLAY_BITMAP_ALLOCATED) && b.Data; }

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using dicomwrapper::Kind;
// The key that the encrypted test files are made with. The password test reaches it again by
// answering with the same password.
const std::string kKey = ContentKeyOfPassword("geheim");

// ---- one file ------------------------------------------------------------------

TEST_F(Loader, CtWithWindowFillsTheRecordsAndConvertsWithTheFileWindow) {
  Image ct;
  ct.centre = "40";
  ct.width = "400";
  ct.description = "Thorax";
  ct.bodyPart = "CHEST";
  ct.acquisitionNumber = "4";
  ct.sliceLocation = "-12.5";
  const std::string path = write(ct);
  ASSERT_EQ(store.AllocImageRecords(0, 1), 1);
  store.CurrentSeries = 0;
  store.CurrentImage = 1;
  // The size goes in and comes out: 0 asks for the whole file, and afterwards it holds the number
  // of bytes read, which is also the size of the block in the store.
  uint64_t size = 0;
  ASSERT_EQ(loader.LoadImageFile(path, size), kLoadOk);

  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(size, static_cast<uint64_t>(st.st_size));
  ASSERT_NE(store.FileMemory(0, 1), nullptr);
  EXPECT_EQ(store.FileMemory(0, 1)->Size, size);
  const TImageRecord& r = record();
  EXPECT_EQ(r.FileCentre, 40);
  EXPECT_EQ(r.FileWidth, 400);
  EXPECT_EQ(window().Centre, 40);
  EXPECT_EQ(window().Width, 400);
  EXPECT_EQ(window().FirstConversion, 1);
  EXPECT_EQ(window().IsCR, 0);
  EXPECT_EQ(r.Converted, 1);
  EXPECT_EQ(r.ErrorImage, 0);
  EXPECT_EQ(r.FrameCount, 1);
  EXPECT_EQ(r.BitmapColumns, 8);
  EXPECT_EQ(r.BitmapRows, 8);
  EXPECT_TRUE(allocated(bitmap()));
  EXPECT_EQ(bitmap().WindowCentre, 40);
  // The frame converted last, counted from 0; the test with three frames finds 2 here.
  EXPECT_EQ(store.ConvertParams(0, 1)->Frame, 0);
  EXPECT_EQ(store.FrameBitmaps(0, 1)->Path, path);
  EXPECT_FLOAT_EQ(r.PixelSpacing, 0.5f);
  EXPECT_DOUBLE_EQ(r.SliceLocation, -12.5);
  EXPECT_EQ(r.SopInstanceUid, ct.sopUid);
  // The test sets neither the study nor the frame of reference nor the series number 7 below; they
  // are what the generated image carries by default.
  EXPECT_EQ(r.StudyInstanceUid, "1.2.826.0.1.3680043.9.7433.8");
  EXPECT_EQ(r.FrameOfReferenceUid, "1.2.826.0.1.3680043.9.7433.7");
  EXPECT_EQ(r.Reduced, 0);
  const TSeriesRecord& s = *store.SeriesRecords(0);
  EXPECT_EQ(s.BodyPart, "CHEST");
  EXPECT_EQ(s.Description, "Thorax");
  EXPECT_EQ(s.SeriesNumber, 7);
  EXPECT_EQ(s.AcquisitionNumber, 4);
  EXPECT_EQ(s.SeriesUid, ct.seriesUid);
}

TEST_F(Loader, GivenSizeReadsThatManyBytes) {
  // A size other than 0 is taken as given and not corrected to the file's. The block becomes 100
  // bytes longer than the file, and the image still has to convert with the zero bytes behind it.
  const std::string path = write(Image{});
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  ASSERT_EQ(store.AllocImageRecords(0, 1), 1);
  store.CurrentImage = 1;
  uint64_t size = static_cast<uint64_t>(st.st_size) + 100;  // the rest of the block stays zero
  ASSERT_EQ(loader.LoadImageFile(path, size), kLoadOk);
  EXPECT_EQ(size, static_cast<uint64_t>(st.st_size) + 100);
  EXPECT_EQ(store.FileMemory(0, 1)->Size, size);
  EXPECT_EQ(record().ErrorImage, 0);
}

struct WindowCase {
  const char* name;
  const char* modality;
  uint16_t bits;
  const char* fileWindowCentre;   // the file's window centre (width 100), or null
  int32_t fileCentre, fileWidth;  // -1: the pixel range, checked to be a real window
  int32_t centre, width;          // what the window record holds afterwards; -1 as above
};
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }
// Joins the Loader fixture with a parameter, so each row of the table runs with its own store and
// folder.
class DefaultWindow : public Loader, public testing::WithParamInterface<WindowCase> {};
TEST_P(DefaultWindow, ComesFromThePixelRangeOrTheLoadersDefault) {
  const WindowCase& c = GetParam();
  Image image;
  image.modality = c.modality;
  image.bitsAllocated = c.bits;
  // The 16-bit images have signed pixels and the 8-bit ones unsigned.
  image.signedPixels = c.bits == 16;
  if (c.fileWindowCentre) {
    image.centre = c.fileWindowCentre;
    image.width = "100";
  }
  ASSERT_EQ(load(image), kLoadOk);
  const TImageRecord& r = record();
  if (c.fileCentre >= 0) {
    EXPECT_EQ(r.FileCentre, c.fileCentre);
    EXPECT_EQ(r.FileWidth, c.fileWidth);
  } else {
    // The exact range depends on the generated pixels, so only bounds are checked: a centre above
    // 90 and a width of at least 1.
    EXPECT_GT(r.FileCentre, 90);
    EXPECT_GE(r.FileWidth, 1);
  }
  if (c.centre >= 0) {
    EXPECT_EQ(window().Centre, c.centre);
    EXPECT_EQ(window().Width, c.width);
  } else {
    // The window record has to repeat what the loader found for the file, whatever the numbers
    // are.
    EXPECT_EQ(window().Centre, r.FileCentre);
    EXPECT_EQ(window().Width, r.FileWidth);
  }
  EXPECT_EQ(r.ErrorImage, 0);
  EXPECT_TRUE(allocated(bitmap()));
}
// Without a window in the file, a 16-bit PT image gets the fixed 4096/8192, while 8-bit PT and CT
// take the pixel range. A file centre of 0 stays 0 in the image record but becomes 1 in the window
// record; the width 100 is kept in both.
INSTANTIATE_TEST_SUITE_P(Window, DefaultWindow, testing::Values(
    WindowCase{"ct_pixel_range", "CT", 16, nullptr, -1, -1, -1, -1},
    WindowCase{"pt_16_bit", "PT", 16, nullptr, 4096, 8192, 4096, 8192},
    WindowCase{"pt_8_bit", "PT", 8, nullptr, -1, -1, -1, -1},
    WindowCase{"centre_zero", "CT", 16, "0", 0, 100, 1, 100}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Loader, ComputedRadiographySetsTheCrFlag) {
  Image cr;
  // Written in lower case on purpose: the modality has to be recognised whatever its case.
  cr.modality = "cr";
  ASSERT_EQ(load(cr), kLoadOk);
  EXPECT_EQ(window().IsCR, 1);
}

TEST_F(Loader, MultiFrameConvertsEveryFrame) {
  Image cine;
  cine.frames = 3;
  cine.centre = "100";
  cine.width = "50";
  ASSERT_EQ(load(cine), kLoadOk);
  EXPECT_EQ(record().FrameCount, 3);
  for (int32_t f = 0; f < 3; ++f) EXPECT_TRUE(allocated(bitmap(f))) << f;
  // Frames count from 0, so after three frames the parameters stand at 2, the last one converted.
  EXPECT_EQ(store.ConvertParams(0, 1)->Frame, 2);
}

TEST_F(Loader, NumberOfFramesZeroIsOneFrame) {
  Image image;
  // A count of 0 taken literally would leave the image without any bitmap; it has to be read as 1.
  image.numberOfFrames = "0";
  ASSERT_EQ(load(image), kLoadOk);
  EXPECT_EQ(record().FrameCount, 1);
  EXPECT_TRUE(allocated(bitmap()));
}

// The pause between cine steps that a file's frame rate gives: the rate meant for
// display first, then Frame Time, Frame Time Vector and Cine Rate; values that are
// no positive number count as absent.
struct CineRateCase {
  const char* name;
  const char* displayRate;
  const char* frameTime;
  std::string frameTimeVector;
  const char* cineRate;
  // Milliseconds between two frames, or -1 if no element gives a usable rate.
  int32_t delay;
};
void PrintTo(const CineRateCase& c, std::ostream* os) { *os << c.name; }
class RecordedCineRate : public Loader, public testing::WithParamInterface<CineRateCase> {};
TEST_P(RecordedCineRate, GivesTheDelayOfTheFirstRateTheFileGives) {
  const CineRateCase& c = GetParam();
  Image us;
  us.modality = "US";
  us.frames = 2;
  us.displayFrameRate = c.displayRate;
  us.frameTime = c.frameTime;
  us.frameTimeVector = c.frameTimeVector;
  us.cineRate = c.cineRate;
  ASSERT_EQ(load(us), kLoadOk);
  EXPECT_EQ(record().RecordedCineDelay, c.delay);
}

// Frame Time Vector of 1000 frames: longer than the text read, its cut value is left out.
std::string longFrameTimes() {
  // The first entry is 0, then 999 steps of 11 characters each follow, which makes 10990
  // characters. The steps alternate in their last digit, so their mean is about 33.33 and the
  // expected delay 33, however many whole steps are read.
  std::string text = "0";
  for (int k = 1; k < 1000; ++k) text += k % 2 ? "\\33.3333333" : "\\33.3333334";
  return text;
}

// Rates become 1000 / rate: 30 gives 33 and 25 gives 40. A vector gives the mean of its steps
// without the leading 0: (40 + 50 + 60) / 3 = 50. In the fall-through row the rate 0, the time -5
// and a vector without steps are passed over, so the Cine Rate 20 gives 50. The result is held to
// at most 500: rate 1 would be 1000. Rate 4000 gives 0.25, cut to 0.
INSTANTIATE_TEST_SUITE_P(Elements, RecordedCineRate, testing::Values(
    CineRateCase{"none", "", "", "", "", -1},
    CineRateCase{"frame_time", "", "33.3", "", "", 33},
    CineRateCase{"display_rate_first", "30", "40", "0\\50", "10", 33},
    CineRateCase{"frame_time_before_vector", "", "40", "0\\50\\50", "10", 40},
    CineRateCase{"vector_mean_step", "", "", "0\\40\\50\\60", "10", 50},
    CineRateCase{"long_vector", "", "", longFrameTimes(), "", 33},
    CineRateCase{"cine_rate", "", "", "", "25", 40},
    CineRateCase{"unusable_values_fall_through", "0", "-5", "0", "20", 50},
    CineRateCase{"text_is_no_rate", "", "fast", "", "", -1},
    CineRateCase{"slowest_is_500", "1", "", "", "", 500},
    CineRateCase{"fastest_is_0", "4000", "", "", "", 0}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Loader, SigmoidVoiLutIsAttachedOnceAndOtherFunctionsAreNot) {
  Image image;
  // Two frames, so the conversion runs more than once for this image while the table must be
  // attached a single time.
  image.frames = 2;
  image.voiLut = {0, 100, 200, 300, 4095};
  image.lutFunction = "SIGMOID";
  ASSERT_EQ(load(image), kLoadOk);
  const TWindowParams& w = window();
  // ASSERT here and on the pointer below, because the comparison after them reads five values
  // through VoiLutData.
  ASSERT_EQ(w.HasVoiLut, 1);
  EXPECT_EQ(w.VoiLutKind, 2);
  EXPECT_EQ(w.VoiLutCount, 5);
  EXPECT_EQ(w.VoiLutBits, 12);
  ASSERT_NE(w.VoiLutData, nullptr);
  EXPECT_EQ(std::vector<uint16_t>(w.VoiLutData, w.VoiLutData + 5), image.voiLut);

  // The file still carries the same table; only the function differs. It goes into image 2, whose
  // window record is its own, so nothing can be left over from the first load.
  image.lutFunction = "LINEAR";
  ASSERT_EQ(load(image, 0, 2), kLoadOk);
  EXPECT_EQ(window(0, 2).HasVoiLut, 0);
  EXPECT_EQ(window(0, 2).VoiLutData, nullptr);
}

TEST_F(Loader, ReducedImagesLoseTheirPrefix) {
  struct Case {
    const char* uid;
    const char* expected;
    uint8_t reduced;
    float spacing;
  };
  const Case cases[] = {{"33.1.2.3", "1.2.3", 1, 2.0f}, {"3.1.2.3", "1.2.3", 0, 0.5f}, {"1.3.3", "1.3.3", 0, 0.5f}};
  int32_t n = 1;
  for (const Case& c : cases) {
    Image image;
    image.sopUid = c.uid;
    ASSERT_EQ(load(image, 0, n), kLoadOk);
    // Geometry is a separate step after the load and fills SpacingRow and SpacingColumn. It has to
    // apply the same factor as the load did for PixelSpacing, or the two would disagree for a
    // reduced image.
    loader.ReadImageGeometry(0, n);
    EXPECT_EQ(record(0, n).SopInstanceUid, c.expected) << c.uid;
    EXPECT_EQ(record(0, n).Reduced, c.reduced) << c.uid;
    EXPECT_FLOAT_EQ(record(0, n).PixelSpacing, c.spacing) << c.uid;
    EXPECT_FLOAT_EQ(record(0, n).SpacingRow, c.spacing) << c.uid;
    EXPECT_FLOAT_EQ(record(0, n).SpacingColumn, c.spacing) << c.uid;
    ++n;
  }
}

TEST_F(Loader, SeriesFieldsFallBackAndProtocolIsMarked) {
  Image image;
  // Without a series UID the series number, 7, takes its place, and without Pixel Spacing the
  // imager's spacing does. The blanks around the description must not keep it from being
  // recognised as a protocol.
  image.seriesUid.clear();
  image.pixelSpacing.clear();
  image.imagerSpacing = "0.2\\0.2";
  image.description = "  Patient Protocol ";
  ASSERT_EQ(load(image), kLoadOk);
  EXPECT_EQ(store.SeriesRecords(0)->SeriesUid, "7");
  EXPECT_FLOAT_EQ(record().PixelSpacing, 0.2f);
  EXPECT_EQ(record().PatientProtocol, 1);
}

// ---- failures -------------------------------------------------------------------

TEST_F(Loader, MissingFileOrFolderCannotBeOpened) {
  ASSERT_EQ(store.AllocImageRecords(0, 1), 1);
  store.CurrentImage = 1;
  uint64_t size = 0;
  EXPECT_EQ(loader.LoadImageFile(folder / "missing.dcm", size), kLoadCannotOpen);
  // A folder has to fail like a missing file. The same size variable serves both calls and must
  // still be 0 after them.
  EXPECT_EQ(loader.LoadImageFile(folder.Path(), size), kLoadCannotOpen);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(store.FileMemory(0, 1), nullptr);
  // A file that cannot be opened does not bring in the error image, unlike one that opens but does
  // not convert: the image stays without block and bitmap.
  EXPECT_EQ(record().ErrorImage, 0);
  EXPECT_FALSE(allocated(bitmap()));
}

TEST_F(Loader, ImageWithoutRecordsHasNoBlock) {
  uint64_t size = 0;
  // No records were allocated for image 5, so there is no place for the block, and the load
  // reports it instead of allocating them.
  store.CurrentImage = 5;
  EXPECT_EQ(loader.LoadImageFile(write(Image{}), size), kLoadNoMemory);
}

TEST_F(Loader, FileThatDoesNotConvertIsReplacedByTheErrorImage) {
  // A good image goes into the same slot first, so that the series record holds values which the
  // error image of the second load could overwrite.
  Image good;
  good.description = "Abdomen";
  ASSERT_EQ(load(good, 0, 1), kLoadOk);
  const std::string broken = folder / "broken.dcm";
  ASSERT_TRUE(dicomfiles::writeBytes(broken, "this is not a DICOM file"));
  // The result is kLoadOk although the file was unusable, since the error image did load. A caller
  // learns of the replacement from ErrorImage, not from the return code.
  ASSERT_EQ(loadPath(broken, 0, 2), kLoadOk);

  const TImageRecord& r = record(0, 2);
  EXPECT_EQ(r.ErrorImage, 1);
  // The path is that of the error image and not of the file asked for.
  EXPECT_EQ(store.FrameBitmaps(0, 2)->Path, std::string(XLUMO_BIN_DIR) + "/error.dcm");
  EXPECT_TRUE(allocated(bitmap(0, 0, 2)));
  EXPECT_EQ(r.FrameCount, 1);
  ASSERT_NE(store.FileMemory(0, 2), nullptr);
  // The series keeps what its own files said.
  EXPECT_EQ(store.SeriesRecords(0)->Description, "Abdomen");
  EXPECT_EQ(store.SeriesRecords(0)->SeriesUid, good.seriesUid);
}

TEST_F(Loader, ImageWithoutPixelsIsReplacedToo) {
  Image empty;
  // The header is valid here and just the pixel data is missing, so the load fails at a later
  // point than for a file that is no DICOM at all.
  empty.noPixels = true;
  ASSERT_EQ(load(empty), kLoadOk);
  EXPECT_EQ(record().ErrorImage, 1);
  EXPECT_TRUE(allocated(bitmap()));
}

// A header claiming far more frames than its pixel data holds is refused by
// the library before anything is decoded; the error image takes its place.
TEST_F(Loader, HeaderClaimingFramesBeyondItsPixelsShowsTheErrorImage) {
  Image image;
  image.numberOfFrames = "1000";
  ASSERT_EQ(load(image), kLoadOk);
  EXPECT_EQ(record().ErrorImage, 1);
  // One frame is the error image's own count; the 1000 from the refused header must not stay in
  // the record.
  EXPECT_EQ(record().FrameCount, 1);
  EXPECT_TRUE(allocated(bitmap()));
}

TEST_F(Loader, TruncatedPixelDataKeepsItsOwnBitmap) {
  Image big;
  // Large enough that the 11 bytes cut off below are a small part of the pixels. Such a file
  // converts with what it has and is not replaced.
  big.rows = big.columns = 64;
  const std::string path = write(big);
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Closed before the shortened content is written to the same path.
  in.close();
  ASSERT_TRUE(dicomfiles::writeBytes(path, bytes.substr(0, bytes.size() - 11)));
  ASSERT_EQ(loadPath(path), kLoadOk);
  EXPECT_EQ(record().ErrorImage, 0);
  EXPECT_EQ(store.FrameBitmaps(0, 1)->Path, path);
  EXPECT_TRUE(allocated(bitmap()));
}

class BrokenErrorImage : public Loader, public testing::WithParamInterface<const char*> {};
// Error image missing or broken itself: no endless fallback, the image stays empty.
TEST_P(BrokenErrorImage, LeavesTheImageMarkedAndEmpty) {
  dicomfiles::TempFolder program;
  if (*GetParam()) {
    ASSERT_TRUE(dicomfiles::writeBytes(program / "error.dcm", GetParam()));
  }
  // The third argument is the folder in which error.dcm is looked for, here the test's own one.
  // The loader shares the fixture's store, so record() and bitmap() show its results, and it works
  // without a sink.
  TImageLoader own(store, Library(), program.Path());
  const std::string broken = folder / "broken.dcm";
  ASSERT_TRUE(dicomfiles::writeBytes(broken, "not DICOM"));
  ASSERT_EQ(store.AllocImageRecords(0, 1), 1);
  store.CurrentImage = 1;
  uint64_t size = 0;
  // Still kLoadOK, although nothing could be shown: ErrorImage and the missing bitmap are the only
  // signs of it.
  EXPECT_EQ(own.LoadImageFile(broken, size), kLoadOk);
  EXPECT_EQ(record().ErrorImage, 1);
  EXPECT_FALSE(allocated(bitmap()));
}
INSTANTIATE_TEST_SUITE_P(ErrorImage, BrokenErrorImage, testing::Values("", "garbage"),
                         [](const auto& i) { return *i.param ? std::string("broken") : std::string("missing"); });

// ---- wrapped files ----------------------------------------------------------------

// The block holds the file the wrapper wraps and nothing else; the file on disk stays.
TEST_F(Loader, AWrappedFileLoadsAsTheFileItWrapsHeldOnce) {
  Image ct;
  ct.centre = "40";
  ct.width = "400";
  const std::string plainPath = write(ct);
  const std::string plain = readFile(plainPath);
  ASSERT_EQ(loadPath(plainPath), kLoadOk);
  // The memory taken with the plain file in this image. Each wrapped load replaces that image, so
  // an equal figure later shows that neither the wrapper nor the former block is still held.
  const uint64_t used = store.MemoryUsed();
  // The encrypted kinds need the key in place before the load.
  ContentKey = kKey;
  for (const Kind kind : {Kind::Compressed, Kind::Encrypted, Kind::EncryptedCompressed}) {
    SCOPED_TRACE(dicomwrapper::SopClassOf(kind));
    const std::string path = folder / (std::string("wrapped") + dicomwrapper::SopClassOf(kind));
    const std::string wrapper = dicomwrapper::WrapFile(plain, kind, kKey);
    ASSERT_TRUE(dicomfiles::writeBytes(path, wrapper));
    ASSERT_EQ(loadPath(path), kLoadOk);
    EXPECT_EQ(record().ErrorImage, 0);
    EXPECT_EQ(record().FileCentre, 40);
    EXPECT_TRUE(allocated(bitmap()));
    // The path stays that of the wrapper on disk, though the block holds the unwrapped content.
    EXPECT_EQ(store.FrameBitmaps(0, 1)->Path, path);
    const TDatasetHandle* file = store.FileMemory(0, 1);
    ASSERT_NE(file, nullptr);
    // Compared inside EXPECT_TRUE, so a mismatch does not print two binary files.
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(file->Bytes), file->Size) == plain);
    EXPECT_EQ(store.MemoryUsed(), used);
    EXPECT_EQ(readFile(path), wrapper);
  }
  ContentKey.clear();
}

TEST_F(Loader, AWrapperThatCannotBeUnwrappedShowsTheErrorImage) {
  const std::string plain = readFile(write(Image{}));
  const std::string zlib = dicomwrapper::Compress(plain);
  // Another key than kKey, which encrypted the first case. The second case is not encrypted; it
  // fails because half of its compressed data is missing.
  ContentKey = ContentKeyOfPassword("falsch");
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"wrong_key", dicomwrapper::WrapFile(plain, Kind::Encrypted, kKey)},
      {"damaged", dicomwrapper::MakeWrapper(dicomwrapper::SopClassOf(Kind::Compressed), zlib.substr(0, zlib.size() / 2))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / c.name;
    ASSERT_TRUE(dicomfiles::writeBytes(path, c.bytes));
    ASSERT_EQ(loadPath(path), kLoadOk);
    EXPECT_EQ(record().ErrorImage, 1);
    EXPECT_TRUE(allocated(bitmap()));
    // A failed unwrapping must leave the file on disk as it was.
    EXPECT_EQ(readFile(path), c.bytes);
  }
  ContentKey.clear();
}

// ---- geometry and references ------------------------------------------------------

TEST_F(Loader, GeometryIsReadInTheCLocaleAndStopsAtTheFirstBadValue) {
  Image image;
  // Blanks around a value and an exponent are accepted: " -2.25 " is read as -2.25 and 3e1 as 30.
  image.position = "1.5\\ -2.25 \\3e1";
  image.orientation = "0\\1\\0\\0\\0\\-1";
  image.pixelSpacing = "0.7\\0.8";
  image.instanceNumber = "12";
  image.acquisitionNumber = "5";
  // Rows and columns differ, as do the two spacings above, so a mix-up of the two directions would
  // show.
  image.rows = 6;
  image.columns = 9;
  ASSERT_EQ(load(image), kLoadOk);
  loader.ReadImageGeometry(0, 1);
  const TImageRecord& r = record();
  EXPECT_FLOAT_EQ(r.ImagePosition[0], 1.5f);
  EXPECT_FLOAT_EQ(r.ImagePosition[1], -2.25f);
  EXPECT_FLOAT_EQ(r.ImagePosition[2], 30.0f);
  const float orientation[6] = {0, 1, 0, 0, 0, -1};
  for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(r.ImageOrientation[k], orientation[k]) << k;
  EXPECT_FLOAT_EQ(r.SpacingRow, 0.7f);
  EXPECT_FLOAT_EQ(r.SpacingColumn, 0.8f);
  EXPECT_EQ(r.Rows, 6);
  EXPECT_EQ(r.Columns, 9);
  EXPECT_EQ(r.ImageNumber, 12);
  // HeaderValue holds the acquisition number, 5, while the instance number, 12, went to
  // ImageNumber.
  EXPECT_EQ(r.HeaderValue, 5);

  // A decimal comma is no number here: the value and the ones after it stay.
  image.position = "4\\1,5\\6";
  ASSERT_EQ(load(image, 0, 2), kLoadOk);
  loader.ReadImageGeometry(0, 2);
  // The 4 before the bad value is taken. "1,5" is refused whole and not read as 1, and the 6 after
  // it is no longer reached, so both places keep 0.
  EXPECT_FLOAT_EQ(record(0, 2).ImagePosition[0], 4.0f);
  EXPECT_FLOAT_EQ(record(0, 2).ImagePosition[1], 0.0f);
  EXPECT_FLOAT_EQ(record(0, 2).ImagePosition[2], 0.0f);
}

TEST_F(Loader, GeometryFallsBackToTheRetiredElements) {
  // The generated image carries the current elements, so they are removed first; otherwise they
  // would answer and the older ones would not be tried.
  DcmFileFormat file = dicomfiles::make(Image{});
  DcmDataset* d = file.getDataset();
  d->findAndDeleteElement(DCM_ImageOrientationPatient);
  d->findAndDeleteElement(DCM_ImagePositionPatient);
  d->findAndDeleteElement(DCM_PixelSpacing);
  d->putAndInsertString(DCM_RETIRED_ImagePosition, "7\\8\\9");
  d->putAndInsertString(DCM_RETIRED_ImageOrientation, "1\\0\\0\\0\\0\\1");
  // The imager's spacing stands in for Pixel Spacing and keeps its order, the row value 0.3 first
  // and then the column value 0.4.
  d->putAndInsertString(DCM_ImagerPixelSpacing, "0.3\\0.4");
  const std::string path = folder / "old.dcm";
  ASSERT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
  ASSERT_EQ(loadPath(path), kLoadOk);
  loader.ReadImageGeometry(0, 1);
  EXPECT_FLOAT_EQ(record().ImagePosition[2], 9.0f);
  EXPECT_FLOAT_EQ(record().ImageOrientation[5], 1.0f);
  EXPECT_FLOAT_EQ(record().SpacingRow, 0.3f);
  EXPECT_FLOAT_EQ(record().SpacingColumn, 0.4f);
}

struct SpacingCase {
  const char* name;
  const char* text;
  float value;
};
void PrintTo(const SpacingCase& c, std::ostream* os) { *os << c.name; }
class PixelSpacing : public testing::TestWithParam<SpacingCase> {};
TEST_P(PixelSpacing, TakesTheFirstOfSeveralValues) {
  // ParsePixelSpacing is static, so these cases need neither a store nor a loader.
  EXPECT_FLOAT_EQ(TImageLoader::ParsePixelSpacing(GetParam().text), GetParam().value);
}
// Backslash, slash and blank all separate values, and leading blanks are skipped. A separator is
// required: a single "0.5" gives 0, as does text that is no number.
INSTANTIATE_TEST_SUITE_P(Text, PixelSpacing, testing::Values(
    SpacingCase{"backslash", "0.5\\0.5", 0.5f}, SpacingCase{"single_value", "0.5", 0.0f},
    SpacingCase{"slash_and_blanks", "  0.7/0.7 ", 0.7f}, SpacingCase{"blank", "0.3 0.3", 0.3f},
    SpacingCase{"not_a_number", "abc\\1", 0.0f}, SpacingCase{"empty", "", 0.0f}),
    [](const auto& i) { return std::string(i.param.name); });

// Runs the same test in both encodings, since explicit VR puts two letters for the type before the
// length and implicit VR does not. A search through the raw bytes has to cope with both.
class References : public Loader, public testing::WithParamInterface<E_TransferSyntax> {};
TEST_P(References, ScoutIsFoundByReferenceInExplicitAndImplicitVr) {
  Image slice;
  slice.referencedClass = UID_CTImageStorage;
  slice.referencedInstance = "1.2.826.0.1.3680043.9.7433.5.1";
  ASSERT_EQ(load(slice, 0, 1, GetParam()), kLoadOk);
  EXPECT_EQ(record().ReferenceUid, "1.2.826.0.1.3680043.9.7433.5.1");
  EXPECT_EQ(record().ReferencedUids, std::vector<std::string>{"1.2.826.0.1.3680043.9.7433.5.1"});
  // Collected anew on every call: a reload does not repeat the entries.
  EXPECT_EQ(loader.GetReferenceString(store.FileMemory(0, 1), 0, 1), "1.2.826.0.1.3680043.9.7433.5.1");
  // Asked through the same image as the load, the list is rebuilt and not added to, so it still
  // has one entry.
  EXPECT_EQ(record().ReferencedUids.size(), 1u);
  // Slot -1 answers without touching a record.
  EXPECT_EQ(loader.GetReferenceString(store.FileMemory(0, 1), -1, 0), "1.2.826.0.1.3680043.9.7433.5.1");
}
INSTANTIATE_TEST_SUITE_P(Encoding, References,
                         testing::Values(EXS_LittleEndianExplicit, EXS_LittleEndianImplicit),
                         [](const auto& i) { return i.param == EXS_LittleEndianExplicit ? "explicit" : "implicit"; });

TEST_F(Loader, ReferencesNeedAStorageClassAndFallBackToTheClassUid) {
  Image other;
  // This is no storage class, so the reference is dropped although it names an instance: both the
  // UID and the list stay empty.
  other.referencedClass = "1.2.3.4";
  other.referencedInstance = "1.2.826.0.1.3680043.9.7433.5.2";
  ASSERT_EQ(load(other, 0, 1), kLoadOk);
  EXPECT_EQ(record(0, 1).ReferenceUid, "");
  EXPECT_TRUE(record(0, 1).ReferencedUids.empty());

  Image classOnly;
  // A storage class without an instance gives its own UID as the reference.
  classOnly.referencedClass = UID_CTImageStorage;
  ASSERT_EQ(load(classOnly, 0, 2), kLoadOk);
  EXPECT_EQ(record(0, 2).ReferenceUid, UID_CTImageStorage);
}

TEST(RawReferences, NoReadBeyondTheBlock) {
  // Tags at the very end of a block, with lengths that point far beyond it.
  TImageStore store;
  // The store is never allocated here. That works because slot -1 makes GetReferenceString answer
  // without writing to a record.
  TImageLoader loader(store, Library(), XLUMO_BIN_DIR);
  const std::string prefix = "1.2.840.10008.5.1.4.1.1.2";
  // The first block ends right after a tag; the second and third claim far more bytes than follow.
  // The fourth has a complete class UID, 25 characters and a padding byte, 26 = 0x1a, and then an
  // element whose content is missing. The strings are built with explicit lengths because they
  // contain zero bytes, at which a plain literal would end.
  std::vector<std::string> blocks = {
      std::string("\x08\x00\x50\x11", 4),
      std::string("\x08\x00\x50\x11UI\xff\xff", 8) + prefix,
      std::string("\x08\x00\x50\x11\xff\xff\xff\x7f", 8) + prefix,
      std::string("\x08\x00\x50\x11UI\x1a\x00", 8) + prefix + '\0' + std::string("\x08\x00\x55\x11UI\xff\x00", 8)};
  for (const std::string& b : blocks) {
    std::vector<uint8_t> bytes(b.begin(), b.end());  // exactly the block, so ASan sees any overrun
    // The handle only points into bytes, which therefore has to live until the call is over.
    TDatasetHandle handle{bytes.data(), bytes.size(), nullptr};
    const std::string found = loader.GetReferenceString(&handle, -1, 0);
    // What is found does not matter, just that it stays within 255 characters and that nothing
    // past the block is read.
    EXPECT_LE(found.size(), 255u);
  }
}

// ---- a series -------------------------------------------------------------------

class Series : public Loader {
protected:
  // Writes the files and returns a row for each. Instance numbers and the last part of the UIDs
  // run from 1, like the image numbers in the store, so row i becomes image i + 1. No identity is
  // filled in, so a row accepts whatever its file holds.
  std::vector<TLoadRow> rows(int count, const std::string& modality = "CT") {
    std::vector<TLoadRow> result;
    for (int i = 0; i < count; ++i) {
      Image image;
      image.modality = modality;
      image.instanceNumber = std::to_string(i + 1);
      image.sopUid = "1.2.826.0.1.3680043.9.7433.9.1." + std::to_string(i + 1);
      result.push_back({write(image), false});
    }
    return result;
  }
};

TEST_F(Series, LoadsEveryRowAndTellsTheViewport) {
  loader.Settings.ScoutAllLines = true;
  loader.Settings.ScoutImageInImage = true;
  RecordingViewport viewport;
  sink.viewports = {&viewport};
  std::vector<TLoadRow> list = rows(4);
  list[2].IsScout = true;
  // Slot 2, and a limit of 0, which means that all rows are loaded.
  loader.LoadSeries(&viewport, 2, 0, list);

  const TSeriesRecord& s = *store.SeriesRecords(2);
  EXPECT_EQ(s.ImageCount, 4);
  EXPECT_EQ(s.SliceSeries, 1);
  // The two scout settings of the loader end up in the series record, the viewport and the choice
  // of the active scout.
  EXPECT_EQ(s.ScoutAllLines, 1);
  EXPECT_EQ(s.ScoutSeries, 1);
  for (int32_t n = 1; n <= 4; ++n) {
    EXPECT_EQ(record(2, n).Selected, 1) << n;
    EXPECT_EQ(record(2, n).ImageNumber, n) << n;
    EXPECT_TRUE(allocated(bitmap(0, 2, n))) << n;
    // Only the first image becomes the active one, though all four are selected.
    EXPECT_EQ(record(2, n).Active, n == 1 ? 1 : 0) << n;
  }
  EXPECT_EQ(store.ScoutRefSlot, 2);
  EXPECT_EQ(store.ScoutRefImage, 1);
  EXPECT_EQ(viewport.slot, 2);
  EXPECT_EQ(viewport.scoutInImage, 1);
  EXPECT_EQ(sink.selected, std::vector<ILoadViewport*>{&viewport});
  EXPECT_EQ(viewport.progress, 4);
  // Once more than there are rows, while the progress is drawn once per row.
  EXPECT_EQ(viewport.scrollBarUpdates, 5);
  // Row 0 redraws the viewport; the scout redraws (rows 0, 3) skip it: it shows
  // the active scout's slot.
  EXPECT_EQ(viewport.redraws, 1);
}

TEST_F(Series, HeadlessLoadWithoutViewport) {
  // Without a viewport the images load the same way, but none is selected or active and no scout
  // is chosen. The CR modality also leaves SliceSeries at 0, where the CT rows above set it to 1.
  loader.LoadSeries(nullptr, 0, 0, rows(2, "CR"));
  EXPECT_EQ(store.SeriesRecords(0)->ImageCount, 2);
  EXPECT_EQ(store.SeriesRecords(0)->SliceSeries, 0);
  EXPECT_EQ(record(0, 1).Selected, 0);
  EXPECT_EQ(record(0, 1).Active, 0);
  EXPECT_EQ(store.ScoutRefSlot, -1);
}

TEST_F(Series, LimitAndTheSlotSizeCutTheRows) {
  loader.LoadSeries(nullptr, 0, 2, rows(4));
  EXPECT_EQ(store.SeriesRecords(0)->ImageCount, 2);
  // Images count from 1, so with a limit of 2 the third must not even get records.
  EXPECT_FALSE(store.IsImageSlotUsed(0, 3));

  // A missing file makes each row cheap. The rows still count: a slot takes 1199 images, the other
  // 101 are left out, and the last one that fits has its records although no file was read.
  std::vector<TLoadRow> many(1300, TLoadRow{folder / "missing.dcm", false});
  loader.LoadSeries(nullptr, 4, 0, many);
  EXPECT_EQ(store.SeriesRecords(4)->ImageCount, 1199);
  EXPECT_TRUE(store.IsImageSlotUsed(4, 1199));
  EXPECT_EQ(store.FileMemory(4, 1), nullptr);
}

TEST_F(Series, MissingFileInTheMiddleDoesNotStopTheLoad) {
  std::vector<TLoadRow> list = rows(3);
  list[1].FileName = folder / "gone.dcm";
  loader.LoadSeries(nullptr, 0, 0, list);
  // The missing file keeps its place as image 2, with records but no block or path, so the rows
  // after it do not move up.
  EXPECT_EQ(store.SeriesRecords(0)->ImageCount, 3);
  EXPECT_EQ(store.FileMemory(0, 2), nullptr);
  EXPECT_EQ(store.FrameBitmaps(0, 2)->Path, "");
  EXPECT_TRUE(allocated(bitmap(0, 0, 3)));
}

// Fault: a file at a listed path that held another patient's image (a disc of the same
// layout, a file copied over the listed one) was shown for the row, with that patient's
// name in the overlay.
TEST_F(Series, AFileNamingAnotherPatientOrImageIsNotLoadedForTheRow) {
  std::vector<TLoadRow> list = rows(4);
  // Study, series and Patient ID agree with the generated files, so just the name and the image
  // UID decide.
  const auto named = [](const std::string& patient, const std::string& sop) {
    return TFileIdentity{true, true, patient, "P1", "", "1.2.826.0.1.3680043.9.7433.8",
                         "1.2.826.0.1.3680043.9.7433.9", sop};
  };
  const std::string uid = "1.2.826.0.1.3680043.9.7433.9.1.";
  list[0].Identity = named("Doe^John", uid + "1");
  list[1].Identity = named("Roe^Jane", uid + "2");
  // The name agrees in spite of its capitals and the blank at its end, but the UID ends in 9 where
  // the file's ends in 3, so this row is refused for its image.
  list[2].Identity = named("DOE^JOHN ", uid + "9");
  // The last row knows nothing of its file: it is loaded as it is.
  loader.LoadSeries(nullptr, 0, 0, list);
  EXPECT_EQ(store.SeriesRecords(0)->ImageCount, 4);
  EXPECT_NE(store.FileMemory(0, 1), nullptr);
  EXPECT_TRUE(allocated(bitmap(0, 0, 1)));
  // Refused rows look like missing files: they are counted, but have neither block nor path.
  for (const int32_t image : {2, 3}) {
    EXPECT_EQ(store.FileMemory(0, image), nullptr) << image;
    EXPECT_EQ(store.FrameBitmaps(0, image)->Path, "") << image;
  }
  EXPECT_NE(store.FileMemory(0, 4), nullptr);
}

// Faults: rows of an older content.inv (no Series Instance UID) and of another writer's
// content.xml (no UIDs or ID, the name with a blank or comma) had every image refused; a
// file that names another patient than its row was refused and never listed; a row that
// named nobody showed anyone's file.
TEST_F(Series, WhatARowDoesNotGiveIsUnknownAndAFileOfAnotherPatientIsTold) {
  std::vector<TLoadRow> list = rows(5);
  const std::string uid = "1.2.826.0.1.3680043.9.7433.9.1.";
  // Patient ID and image UID are enough without a name. The next two rows give only a name, one
  // that matches with a blank between its parts and one of another patient.
  list[0].Identity = TFileIdentity::OfIndex(false, "", "P1", "", "", "", uid + "1");
  list[1].Identity = TFileIdentity::OfIndex(false, "Doe John", "", "", "", "", "");
  list[2].Identity = TFileIdentity::OfIndex(false, "Albers Anna", "", "", "", "", "");
  list[3].Identity =
      TFileIdentity::OfIndex(false, "DOE, JOHN", "", "", "1.2.826.0.1.3680043.9.7433.8", "", uid + "4");
  // Names no patient at all. The image UID is the right one, and still the file is refused.
  list[4].Identity = TFileIdentity::OfIndex(false, "", "", "", "", "", uid + "5");
  loader.LoadSeries(nullptr, 0, 0, list);
  ASSERT_EQ(store.SeriesRecords(0)->ImageCount, 5);
  for (const int32_t image : {1, 2, 4}) EXPECT_NE(store.FileMemory(0, image), nullptr) << image;
  for (const int32_t image : {3, 5}) EXPECT_EQ(store.FileMemory(0, image), nullptr) << image;
  // Both refused files are reported to the sink, in the order of their rows.
  EXPECT_EQ(sink.others, (std::vector<std::string>{list[2].FileName, list[4].FileName}));
}

TEST_F(Series, AbortStopsAfterTheCurrentImage) {
  int loaded = 0;
  // ProcessMessages runs between the images, so the count seen there reaches 2 after the second
  // one. The next question for an abort is then answered with yes, and the other three rows are
  // not loaded.
  sink.onMessages = [&] { loaded = store.SeriesRecords(0)->ImageCount; };
  sink.abort = [&] { return loaded >= 2; };
  loader.LoadSeries(nullptr, 0, 0, rows(5));
  EXPECT_EQ(store.SeriesRecords(0)->ImageCount, 2);
}

// Handlers that run between images may reload another image or free the slot.
TEST_F(Series, HandlersRunningBetweenImagesCannotMisdirectTheLoad) {
  sink.onMessages = [&] {
    // Moves the current image elsewhere, as a handler that loads something else would. The loader
    // has to set its own target again before each row, or the next file would land in slot 10.
    store.CurrentSeries = 10;
    store.CurrentImage = 0;
  };
  loader.LoadSeries(nullptr, 0, 0, rows(3));
  for (int32_t n = 1; n <= 3; ++n) EXPECT_EQ(record(0, n).ImageNumber, n) << n;
  EXPECT_EQ(store.FileMemory(10, 0), nullptr);

  // Now the slot being loaded is freed. The loader must notice and stop: the slot stays unused and
  // its count 0, where carrying on would bring it back with half a series.
  sink.onMessages = [&] { store.FreeSeries(2); };
  loader.LoadSeries(nullptr, 2, 0, rows(3));
  EXPECT_FALSE(store.IsSeriesSlotUsed(2));
  EXPECT_EQ(store.SeriesRecords(2)->ImageCount, 0);
}

TEST_F(Series, LibraryKeepsItsParseOnlyForImagesOnScreen) {
  RecordingViewport viewport;
  // Only image 1 counts as on screen, so the parsed form of the other two is dropped after their
  // conversion.
  viewport.shown = {{0, 1}};
  loader.LoadSeries(&viewport, 0, 0, rows(3));
  EXPECT_NE(store.FileMemory(0, 1)->Parse, nullptr);
  EXPECT_EQ(store.FileMemory(0, 2)->Parse, nullptr);
  EXPECT_EQ(store.FileMemory(0, 3)->Parse, nullptr);
  // The block stays: the library parses it again when it is needed.
  TWindowParams w = window(0, 3);
  w.Centre = 50;
  w.Width = 20;
  // Image 3 has no parsed form at this point, so a result that is not negative shows that the
  // library could build it again from the block.
  EXPECT_GE(Library().P_ChangeCW(store.FileMemory(0, 3), store.FrameBitmaps(0, 3)->Frame(0),
                                 store.ConvertParams(0, 3), &w), 0);
}

TEST_F(Series, ScoutViewportsAreRedrawnByTheRule) {
  store.AllocImageRecords(2, 1);
  store.AllocImageRecords(4, 1);
  store.SeriesRecords(2)->ScoutSeries = 1;
  store.SeriesRecords(4)->ScanLinesAllImages = 1;
  // Slot 4 holds the active scout. A viewport on it is passed over, although its series has
  // ScanLinesAllImages set, unless the viewport forces scout lines.
  store.ScoutRefSlot = 4;
  RecordingViewport scouts, allLines, reference, forced, plain, empty;
  scouts.slot = 2;
  reference.slot = 4;
  forced.slot = 4;
  forced.force = true;
  plain.slot = 6;
  allLines.slot = 4;
  // Besides slots 2 and 4, the list holds a slot without records, the unused default slot and a
  // null pointer, all of which the loop has to pass over.
  sink.viewports = {&scouts, &reference, &forced, &plain, &empty, nullptr};
  loader.RedrawScoutViewports();
  EXPECT_EQ(scouts.redraws, 1);
  EXPECT_EQ(reference.redraws, 0);
  EXPECT_EQ(forced.redraws, 1);
  EXPECT_EQ(plain.redraws, 0);
  EXPECT_EQ(empty.redraws, 0);
}

// The content key that last decrypted a file stays: a series loaded again asks nothing.
// A cancel holds for the loads after it.
TEST_F(Series, AnImageTheKeyDoesNotDecryptAsksForThePasswordForItsSeries) {
  std::vector<TLoadRow> list = rows(3);
  // Replaces each file by an encrypted wrapper of itself under the same name, so the rows stay
  // valid.
  for (const TLoadRow& row : list)
    ASSERT_TRUE(dicomfiles::writeBytes(row.FileName,
                                       dicomwrapper::WrapFile(readFile(row.FileName), Kind::EncryptedCompressed, kKey)));
  std::vector<std::string> answers;
  int asked = 0;
  // Stands for the dialog: it counts the questions, sets ContentKey from the next answer, and
  // counts as cancelled when no answers are left.
  sink.password = [&] {
    ++asked;
    if (answers.empty()) return false;
    ContentKey = ContentKeyOfPassword(answers.front());
    answers.erase(answers.begin());
    return true;
  };
  const struct {
    const char* name;
    std::vector<std::string> answers;
    int asked;
    int errors;
  } cases[] = {
      {"right_after_a_wrong_one", {"falsch", "geheim"}, 2, 0},
      {"key_kept", {}, 0, 0},
      {"five_wrong", {"1", "2", "3", "4", "5", "6"}, 5, 3},
      {"cancelled", {}, 1, 3},
      {"cancelled_before", {"geheim"}, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the key makes the files unreadable again; just "key_kept" goes on with the one it
    // has.
    if (std::string(c.name) != "key_kept") ContentKey.clear();
    answers = c.answers;
    asked = 0;
    loader.LoadSeries(nullptr, 0, 0, list);
    EXPECT_EQ(asked, c.asked);
    ASSERT_EQ(store.SeriesRecords(0)->ImageCount, 3);
    int errors = 0;
    for (int32_t n = 1; n <= 3; ++n) errors += record(0, n).ErrorImage;
    EXPECT_EQ(errors, c.errors);
  }
  // Until the user opens something anew.
  loader.AskPasswordAgain();
  loader.LoadSeries(nullptr, 0, 0, list);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(record(0, 1).ErrorImage, 0);
  ContentKey.clear();
}

}  // namespace
