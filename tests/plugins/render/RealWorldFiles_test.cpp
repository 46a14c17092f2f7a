// Files as real scanners and archives write them: deflated, truncated, with
// headers that claim more than the file holds, implicit VR data under an
// explicit VR meta header, and random damage.
#include "DicomFiles.h"
#include "DicomFixture.h"
#include "RenderRecords.h"
#include "StderrCapture.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcrleerg.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/oflog/oflog.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <ostream>
#include <random>

namespace {

using fixture::Bitmap;
using fixture::Handle;

// Converts frame 0 with the given window (0/0: the pixel range).
int16_t convert(Handle& h, Bitmap& b, int32_t centre, int32_t width) {
  // Fresh parameters each time, so a call cannot pick up the frame or window of the one before.
  // The code is handed back unchecked, because truncated files are expected to give a warning.
  TConvertParams cp{};
  TWindowParams wp{};
  wp.Centre = centre, wp.Width = width;
  return P_ChangeCW(h.get(), &b.bmp, &cp, &wp);
}

void expectSamePixels(const Bitmap& a, const Bitmap& b) {
  ASSERT_EQ(a.bmp.Width, b.bmp.Width);
  ASSERT_EQ(a.bmp.Height, b.bmp.Height);
  int differing = 0;
  for (int32_t y = 0; y < a.bmp.Height; ++y)
    for (int32_t x = 0; x < a.bmp.Width; ++x) differing += a.grey(x, y) != b.grey(x, y);
  EXPECT_EQ(differing, 0);
}

// Measures the whole image. A truncated file must still give RL_OK here, unlike the warning that
// convert returns for it.
TDensityRecord densityOf(Handle& h, int32_t columns, int32_t rows) {
  TConvertParams cp{};
  TWindowParams wp{};
  TDensityRecord r{0, 0, 1, columns, rows, 0, 0, 0, 0, 0};
  EXPECT_EQ(P_Density(h.get(), &cp, &wp, &r), RL_OK);
  return r;
}

// Values longer than the compressed file used to be taken for damaged lengths.
TEST(RealWorld, DeflatedFileReadsLikeItsInflatedCopy) {
  fixture::Image image;
  image.rows = image.columns = 64;
  // Rows of one value, a comment of one letter and a constant table shrink to almost nothing, so
  // single values are longer than the whole deflated file: the comment has 6000 bytes and the
  // table 8192.
  for (int i = 0; i < 64 * 64; ++i) image.values.push_back((i / 64) * 20 - 600);
  DcmFileFormat file = fixture::make(image);
  DcmDataset* d = file.getDataset();
  d->putAndInsertString(DCM_ImageComments, std::string(6000, 'k').c_str());
  DcmItem* item = nullptr;
  d->findOrCreateSequenceItem(DCM_VOILUTSequence, item, -2);
  const Uint16 descriptor[3] = {4096, 0, 12};
  item->putAndInsertUint16Array(DCM_LUTDescriptor, descriptor, 3);
  const std::vector<Uint16> table(4096, 100);
  item->putAndInsertUint16Array(DCM_LUTData, table.data(), 4096);
  const std::vector<uint8_t> deflatedBytes = fixture::bytes(file, EXS_DeflatedLittleEndianExplicit);
  // Without this the test could pass on a file in which no value is longer than the file itself.
  ASSERT_LT(deflatedBytes.size(), 6000u);
  Handle deflated(deflatedBytes), inflated(fixture::bytes(file, EXS_LittleEndianExplicit));

  for (auto [centre, width] : {std::pair<int32_t, int32_t>{0, 0}, {40, 400}}) {
    Bitmap a, b;
    ASSERT_EQ(convert(deflated, a, centre, width), RL_OK);
    ASSERT_EQ(convert(inflated, b, centre, width), RL_OK);
    expectSamePixels(a, b);
  }
  char text[8000];
  EXPECT_EQ(P_GetDOString(deflated.get(), 0x0020, 0x4000, text, sizeof text), 6000);
  std::vector<uint16_t> area(50000);
  int32_t count = 0, bits = 0;
  ASSERT_EQ(P_GetDOSeq(deflated.get(), 0x0028, 0x3010, 0, area.data(), &count, &bits), RL_OK);
  EXPECT_EQ(count, 4096);
  EXPECT_EQ(area[4095], 100);
}

// The tail is filled with the stored value that shows as black, which depends on sign, photometric
// and slope: -32768 for signed MONOCHROME2, 65535 for MONOCHROME1, and with slope -1 also 65535,
// as that becomes -65535.
struct TailCase {
  const char* name;
  uint16_t rows, columns, bitsAllocated;
  bool signedPixels;
  const char* photometric;
  double slope;
  int32_t value;                 // every stored value the file has
  int32_t centre;                // a window that shows the value mid-grey
  int32_t minimum, maximum;      // densities: the value and the black of the tail
};

void PrintTo(const TailCase& c, std::ostream* os) { *os << c.name; }

class TruncatedTail : public testing::TestWithParam<TailCase> {};

// The unread part of a truncated value used to be whatever memory held.
TEST_P(TruncatedTail, IsBlackAndTheSameOnEveryConversion) {
  const TailCase& c = GetParam();
  fixture::Image image;
  image.rows = c.rows, image.columns = c.columns;
  image.bitsAllocated = c.bitsAllocated;
  image.signedPixels = c.signedPixels;
  image.photometric = c.photometric;
  image.slope = c.slope;
  image.values.assign(size_t{c.rows} * c.columns, c.value);
  const std::vector<uint8_t> whole = fixture::bytes(image);
  // As much as can be missing while the file still holds as many bytes as the
  // value claims (a longer claim counts as a damaged length).
  const size_t pixelBytes = size_t{c.rows} * c.columns * c.bitsAllocated / 8;
  // The cut file is two bytes longer than the pixel value claims. For 64 x 64 at 16 bits the claim
  // is 8192 and the file keeps 8194 bytes; the header fills the front, so the pixels lose the
  // header's length less 2.
  const size_t missing = whole.size() - pixelBytes - 2;
  // Guards the fixture's header size: with a shorter header the last row would start with real
  // pixels and the checks for black would fail.
  ASSERT_GT(missing, pixelBytes / c.rows);  // the last row at least
  const std::vector<uint8_t> cut(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(missing));

  Handle first(cut), second(cut);
  Bitmap a, b;
  // The warning still comes with a finished bitmap. The window is centred on the value, so real
  // pixels lie near 127 and the tail far outside it at the black end.
  ASSERT_EQ(convert(first, a, c.centre, 101), RL_WARN_INCOMPLETE);
  ASSERT_EQ(convert(second, b, c.centre, 101), RL_WARN_INCOMPLETE);
  expectSamePixels(a, b);
  EXPECT_NEAR(a.grey(0, 0), 127, 2);
  EXPECT_EQ(a.grey(0, c.rows - 1), 0);
  EXPECT_EQ(a.grey(c.columns - 1, c.rows - 1), 0);

  const TDensityRecord r = densityOf(first, c.columns, c.rows);
  // The tail counts in the densities, so one end of the range is the fill value and the other the
  // real pixels.
  EXPECT_EQ(r.Minimum, c.minimum);
  EXPECT_EQ(r.Maximum, c.maximum);
  EXPECT_EQ(r.Mean, densityOf(second, c.columns, c.rows).Mean);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TruncatedTail,
    testing::Values(TailCase{"signed_16_bit", 64, 64, 16, true, "MONOCHROME2", 1, 500, 500, -32768, 500},
                    TailCase{"unsigned_16_bit_inverse", 64, 64, 16, false, "MONOCHROME1", 1, 500, 500, 500, 65535},
                    TailCase{"negative_slope", 64, 64, 16, false, "MONOCHROME2", -1, 500, -500, -65535, -500},
                    TailCase{"eight_bit_read_while_parsing", 32, 32, 8, false, "MONOCHROME2", 1, 100, 100, 0, 100}),
    [](const auto& i) { return std::string(i.param.name); });

struct OversizedCase {
  const char* name;
  std::function<void(DcmDataset&)> claim;
  bool compressed;
};

void PrintTo(const OversizedCase& c, std::ostream* os) { *os << c.name; }

// An 8 x 8 image whose header then claims more.
std::vector<uint8_t> oversized(const std::function<void(DcmDataset&)>& claim, bool compressed) {
  fixture::Image image;
  image.rows = image.columns = 8;
  image.values.assign(64, 100);
  DcmFileFormat file = fixture::make(image);
  if (compressed) {
    DcmRLEEncoderRegistration::registerCodecs();
    file.getDataset()->chooseRepresentation(EXS_RLELossless, nullptr);
  }
  // The claim comes last, after the pixels are made and encoded for 8 x 8. Set before, it would
  // have the encoder work from the false header.
  claim(*file.getDataset());
  return fixture::bytes(file, compressed ? EXS_RLELossless : EXS_LittleEndianExplicit);
}

std::function<void(DcmDataset&)> setUint16(const DcmTagKey& tag, Uint16 value) {
  // Copies the tag and the value, since the function runs long after the arguments are gone.
  return [tag, value](DcmDataset& d) { d.putAndInsertUint16(tag, value); };
}

std::function<void(DcmDataset&)> setFrames(const char* frames) {
  // Keeps the pointer alone, so frames must outlive the function, as the literals used here do.
  return [frames](DcmDataset& d) { d.putAndInsertString(DCM_NumberOfFrames, frames); };
}

const OversizedCase kOversized[] = {
    {"samples_32768", setUint16(DCM_SamplesPerPixel, 32768), false},
    {"samples_2", setUint16(DCM_SamplesPerPixel, 2), false},
    {"rows_and_columns_65535",
     [](DcmDataset& d) {
       d.putAndInsertUint16(DCM_Rows, 65535);
       d.putAndInsertUint16(DCM_Columns, 65535);
     },
     false},
    {"frames_beyond_the_data", setFrames("100000"), false},
    {"frames_int32_max", setFrames("2147483647"), false},
    {"bits_allocated_64", setUint16(DCM_BitsAllocated, 64), false},
    {"bits_allocated_12", setUint16(DCM_BitsAllocated, 12), false},
    {"compressed_beyond_2_28_pixels",
     [](DcmDataset& d) {
       d.putAndInsertUint16(DCM_Rows, 16385);
       d.putAndInsertUint16(DCM_Columns, 16384);
     },
     true},
    {"compressed_samples_32768", setUint16(DCM_SamplesPerPixel, 32768), true},
};

class Oversized : public testing::TestWithParam<OversizedCase> {};

// A small file whose header claims a huge image made DCMTK allocate gigabytes.
TEST_P(Oversized, IsRefusedBeforeDecodingAndKeepsItsHeader) {
  Handle h(oversized(GetParam().claim, GetParam().compressed));
  const auto start = std::chrono::steady_clock::now();
  Bitmap b;
  TConvertParams cp{};
  TWindowParams wp{};
  EXPECT_EQ(PV_DO2LEAD(h.get(), &b.bmp, &cp, &wp), RL_ERR_NO_PIXELS);
  EXPECT_FALSE(b.bmp.Flags & DISPLAY_BITMAP_ALLOCATED);
  TDensityRecord r{0, 0, 1, 8, 8, 0, 0, 0, 0, 0};
  EXPECT_LT(P_Density(h.get(), &cp, &wp, &r), 0);
  // The clock covers the conversion and the density, both of which need the pixels; opening the
  // handle lies before it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  THeaderInfo info{};
  // Asked after the refusals, on the same handle: these must not spoil the dataset for the header.
  ASSERT_EQ(P_GetDOHeaderInfoEx(h.get(), &info, 0), RL_OK);
  EXPECT_STREQ(info.PatientID, "P1");
}

INSTANTIATE_TEST_SUITE_P(Table, Oversized, testing::ValuesIn(kOversized),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Oversized, ConsistentFramesStillConvert) {
  for (bool compressed : {false, true}) {
    // The same builder without a claim converts, so the refusals above come from the claims and
    // not from the 8 x 8 file.
    Handle h(oversized([](DcmDataset&) {}, compressed));
    Bitmap b;
    EXPECT_EQ(convert(h, b, 100, 10), RL_OK) << compressed;
  }
}

// The meta header's first group length tells where the dataset starts.
std::vector<uint8_t> metaHeaderOf(const std::vector<uint8_t>& file) {
  // 128 bytes of preamble, 4 of DICM and the 8 byte head of the group length element put its value
  // at 140, low byte first. It counts the bytes behind itself: 200 would put the dataset at 344.
  // The last byte is widened to unsigned first, since shifting it by 24 as int could reach the
  // sign bit.
  const uint32_t length = file[140] | file[141] << 8 | file[142] << 16 | uint32_t{file[143]} << 24;
  return std::vector<uint8_t>(file.begin(), file.begin() + 144 + length);
}

// Such a file used to give an empty header that reported success.
TEST(RealWorld, ImplicitDatasetUnderAnExplicitMetaHeader) {
  fixture::Image image;
  image.rows = 3, image.columns = 4;
  image.values = {-2000, -1000, 0, 40, 100, 1000, 2000, 3000, 0, 0, 0, 0};
  DcmFileFormat file = fixture::make(image);
  const std::vector<uint8_t> explicitFile = fixture::bytes(file, EXS_LittleEndianExplicit);
  std::vector<uint8_t> mixed = metaHeaderOf(explicitFile);
  // EWM_dataset writes no meta header, so the one in front still announces explicit VR while the
  // elements are implicit.
  const std::vector<uint8_t> implicitData = fixture::bytes(file, EXS_LittleEndianImplicit, EWM_dataset);
  mixed.insert(mixed.end(), implicitData.begin(), implicitData.end());

  Handle h(mixed), reference(explicitFile);
  THeaderInfo info{};
  ASSERT_EQ(P_GetDOHeaderInfoEx(h.get(), &info, 0), RL_OK);
  EXPECT_STREQ(info.PatientName, "Doe^John");
  EXPECT_STREQ(info.Modality, "CT");
  EXPECT_EQ(info.Columns, 4);
  Bitmap a, b;
  ASSERT_EQ(convert(h, a, 40, 400), RL_OK);
  ASSERT_EQ(convert(reference, b, 40, 400), RL_OK);
  expectSamePixels(a, b);

  // Neither explicit nor implicit: an error, not an empty header.
  std::vector<uint8_t> junk = metaHeaderOf(explicitFile);
  const uint8_t implicitTooShort[] = {0x08, 0x00, 0x10, 0x00, 0x05, 0x00, 0x00, 0x00, 0x61, 0x62};
  junk.insert(junk.end(), std::begin(implicitTooShort), std::end(implicitTooShort));
  // The meta header stays valid and the dataset alone is unreadable, so success here would mean an
  // empty header. info still holds the values read before; the return code is what counts.
  Handle bad(junk);
  EXPECT_LT(P_GetDOHeaderInfoEx(bad.get(), &info, 0), 0);
}

// ---- the first bytes decide ---------------------------------------------------------

struct StartCase {
  const char* name;
  // A function, so the bytes are made when the test runs; the table would otherwise hold several
  // vectors of 8 MB from the start.
  std::function<std::vector<uint8_t>()> bytes;
  bool readable;
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

std::vector<uint8_t> withCharset(E_TransferSyntax xfer, E_FileWriteMode mode) {
  DcmFileFormat file = fixture::make(fixture::Image{});
  // Specific Character Set has the low tag (0008,0005) and comes first, so a bare dataset starts
  // with a known element in the given encoding.
  file.getDataset()->putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 100");
  return fixture::bytes(file, xfer, mode);
}

std::vector<uint8_t> preambleThen(std::vector<uint8_t> rest) {
  std::vector<uint8_t> bytes(128, 0);
  bytes.insert(bytes.end(), {'D', 'I', 'C', 'M'});
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  return bytes;
}

class FirstBytes : public testing::TestWithParam<StartCase> {};

// A file of zeros used to be read as 625,000 empty elements (5.5 s for 5 MB); a
// bare dataset starting with an explicit VR element used to be refused.
TEST_P(FirstBytes, DecideWhetherTheFileIsRead) {
  Handle h(GetParam().bytes());
  THeaderInfo info{};
  const int16_t rc = P_GetDOHeaderInfoEx(h.get(), &info, 0);
  if (GetParam().readable) {
    ASSERT_EQ(rc, RL_OK);
    EXPECT_STREQ(info.PatientName, "Doe^John");
    Bitmap b;
    EXPECT_EQ(convert(h, b, 0, 0), RL_OK);
  } else {
    EXPECT_EQ(rc, RL_ERR_NOT_DICOM);
  }
}

// 8 << 20 zeros would make 1048576 empty elements of 8 bytes. Their position decides: straight
// behind a meta header they make the file unreadable, behind complete pixel data they do no harm.
INSTANTIATE_TEST_SUITE_P(
    Table, FirstBytes,
    testing::Values(
        StartCase{"zeros", [] { return std::vector<uint8_t>(8 << 20, 0); }, false},
        StartCase{"preamble_then_zeros", [] { return preambleThen(std::vector<uint8_t>(8 << 20, 0)); }, false},
        StartCase{"meta_header_alone",
                  [] { return metaHeaderOf(withCharset(EXS_LittleEndianExplicit, EWM_fileformat)); }, false},
        StartCase{"text", [] { return std::vector<uint8_t>(8 << 20, 'a'); }, false},
        StartCase{"meta_header_then_zeros",
                  [] {
                    std::vector<uint8_t> bytes = metaHeaderOf(withCharset(EXS_LittleEndianExplicit, EWM_fileformat));
                    bytes.resize(bytes.size() + (8 << 20), 0);
                    return bytes;
                  },
                  false},
        StartCase{"zip", [] {
                    std::vector<uint8_t> bytes(8 << 20, 'z');
                    const uint8_t zip[] = {'P', 'K', 3, 4, 0x14, 0, 0, 0};
                    std::copy(std::begin(zip), std::end(zip), bytes.begin());
                    return bytes;
                  }, false},

        StartCase{"bare_explicit_dataset", [] { return withCharset(EXS_LittleEndianExplicit, EWM_dataset); }, true},
        StartCase{"bare_implicit_dataset", [] { return withCharset(EXS_LittleEndianImplicit, EWM_dataset); }, true},
        StartCase{"bare_big_endian_dataset", [] { return withCharset(EXS_BigEndianExplicit, EWM_dataset); }, true},
        StartCase{"zeros_behind_the_pixel_data",
                  [] {
                    std::vector<uint8_t> bytes = withCharset(EXS_LittleEndianExplicit, EWM_fileformat);
                    bytes.resize(bytes.size() + (8 << 20), 0);
                    return bytes;
                  },
                  true}),
    [](const auto& i) { return std::string(i.param.name); });

// Such files were refused behind their meta header: a dataset that starts with a
// private creator and its private sequence, as some writers make it.
TEST(RealWorld, APrivateElementFirstIsReadWithItsTransferSyntax) {
  for (const E_TransferSyntax xfer : {EXS_LittleEndianImplicit, EXS_LittleEndianExplicit}) {
    SCOPED_TRACE(DcmXfer(xfer).getXferName());
    // No fixture image here, just the private sequence: the header call has to succeed though no
    // patient data was put in.
    DcmFileFormat file;
    dicomfiles::putPrivateSequence(*file.getDataset());
    Handle h(fixture::bytes(file, xfer));
    THeaderInfo info{};
    EXPECT_EQ(P_GetDOHeaderInfoEx(h.get(), &info, 0), RL_OK);
    char text[80] = {};
    EXPECT_GT(P_GetDOString(h.get(), 0x0002, 0x0010, text, sizeof text), 0);
    EXPECT_STREQ(text, DcmXfer(xfer).getXferID());
    EXPECT_GT(P_GetDOString(h.get(), 0x3F03, 0x0010, text, sizeof text), 0);
    EXPECT_STREQ(text, "ACME 1.1");
  }
}

// A file cut off behind its header, the rest never written: the header is read,
// and the zeros are not walked as empty elements (0000,0000).
TEST(RealWorld, ZerosBehindTheHeaderAreNotParsed) {
  DcmFileFormat file = fixture::make(fixture::Image{});
  // With the pixel data gone the zeros stand where the next element would begin.
  file.getDataset()->findAndDeleteElement(DCM_PixelData);
  std::vector<uint8_t> bytes = fixture::bytes(file, EXS_LittleEndianExplicit);
  bytes.resize(bytes.size() + (64 << 10), 0);
  Handle h(bytes);
  THeaderInfo info{};
  // The toolkit warns of every empty element it reads.
  dcmtk::log4cplus::Logger root = dcmtk::log4cplus::Logger::getRoot();
  const dcmtk::log4cplus::LogLevel level = root.getLogLevel();
  // A stricter level would hide the warnings and let the test pass for nothing.
  root.setLogLevel(dcmtk::log4cplus::WARN_LOG_LEVEL);
  StderrCapture terminal;
  const int16_t rc = P_GetDOHeaderInfoEx(h.get(), &info, 0);
  const std::string warnings = terminal.text();
  // Restored before the assert, which returns from the test on failure and would leave the level
  // changed for others.
  root.setLogLevel(level);
  ASSERT_EQ(rc, RL_OK);
  EXPECT_STREQ(info.PatientName, "Doe^John");
  EXPECT_EQ(warnings.find("(0000,0000)"), std::string::npos) << warnings.substr(0, 300);
}

// ---- random damage in bounded memory ---------------------------------------------

constexpr char kBoundedRun[] = "XLUMO_BOUNDED_RUN";
// 512 MB for the whole address space, so code and libraries count as well as the heap.
constexpr rlim_t kMemoryLimit = rlim_t{512} << 20;

using fixture::callEveryEntry;

// Each change picks its place in the data as it is by then. A cut keeps at least one byte, as
// resize(at + 1) shows for at = 0, and the loop condition guards the modulo for data that is empty
// from the start.
void damage(std::vector<uint8_t>& data, std::mt19937& rng) {
  const int changes = 1 + static_cast<int>(rng() % 8);
  for (int c = 0; c < changes && !data.empty(); ++c) {
    const size_t at = rng() % data.size();
    switch (rng() % 3) {
      case 0: data[at] = static_cast<uint8_t>(rng()); break;
      case 1: data[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
      default: data.resize(at + 1); break;
    }
  }
}

// The run itself, in the child process.
void boundedRun() {
#ifndef __SANITIZE_ADDRESS__
  // AddressSanitizer reserves terabytes of address space; there the parent
  // bounds each allocation through ASAN_OPTIONS instead.
  const rlimit limit{kMemoryLimit, kMemoryLimit};
  // Soft and hard limit are the same, and lowering the hard one is final for an ordinary process.
  // That is why the run needs a child: in the parent the limit would stay for the tests after it.
  ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
#endif
  std::vector<std::vector<uint8_t>> originals;
  // 55 files for each form: one consistent, 4 x 10 extreme fields, 5 frame counts and 3 x 3 sizes.
  // With the original and 20 damaged copies of each that is 2310 runs.
  for (bool compressed : {false, true}) {
    originals.push_back(oversized([](DcmDataset& d) { d.putAndInsertString(DCM_ImageType, "ORIGINAL"); }, compressed));
    for (const DcmTagKey& tag : {DCM_Rows, DCM_Columns, DCM_SamplesPerPixel, DCM_BitsAllocated})
      for (Uint16 extreme : {0, 1, 2, 3, 12, 32, 64, 0x7FFF, 0x8000, 0xFFFF})
        originals.push_back(oversized(setUint16(tag, extreme), compressed));
    for (const char* frames : {"0", "-1", "3", "65536", "2147483647"})
      originals.push_back(oversized(setFrames(frames), compressed));
    for (Uint16 side : {0x100, 0x7FFF, 0xFFFF})
      for (Uint16 samples : {1, 3, 0x8000})
        originals.push_back(oversized(
            [=](DcmDataset& d) {
              d.putAndInsertUint16(DCM_Rows, side);
              d.putAndInsertUint16(DCM_Columns, side);
              d.putAndInsertUint16(DCM_SamplesPerPixel, samples);
            },
            compressed));
  }
  // A fixed seed repeats the same damage on each run. The generator runs on through the list, so
  // adding a file in the middle changes the damage of those behind it.
  std::mt19937 rng(12345);
  for (const std::vector<uint8_t>& original : originals) {
    callEveryEntry(original);
    for (int round = 0; round < 20; ++round) {
      std::vector<uint8_t> data = original;
      damage(data, rng);
      callEveryEntry(std::move(data));
    }
  }
}

// Random damage and extreme header values: every entry answers in a process
// whose memory is bounded, and in bounded time.
TEST(RealWorld, DamagedFilesStayInBoundedMemoryAndTime) {
  // The same test plays both parts: the variable marks the child, which does the run, while the
  // parent starts it through runAlone. The name given there repeats this test's suite and name, so
  // a renaming must change both.
  if (std::getenv(kBoundedRun)) return boundedRun();
  fixture::runAlone("RealWorld.DamagedFilesStayInBoundedMemoryAndTime", kBoundedRun,
                    "allocator_may_return_null=1:max_allocation_size_mb=" + std::to_string(kMemoryLimit >> 21),
                    std::chrono::seconds(120));
}

}  // namespace
