// Headers whose values claim far more than a small file holds: no entry of the
// library allocates more than the file can account for, none crashes; and real files
// of the same kinds, compressed to the utmost, still render.
#include "DicomFixture.h"
#include "RenderRecords.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcrleerg.h>
#include <dcmtk/dcmjpeg/djencode.h>
#include <dcmtk/dcmjpls/djencode.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using fixture::Bitmap;
using fixture::Handle;

constexpr char kAloneRun[] = "XLUMO_HOSTILE_HEADER_RUN";
// Far above what any case's file accounts for, far below the gigabytes of the faults.
constexpr long kLargeKb = 64 << 10;

long vmPeakKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmPeak:", 0) == 0) return std::atol(line.c_str() + 7);
  return -1;
}

void registerEncoders() {
  DcmRLEEncoderRegistration::registerCodecs();
  DJEncoderRegistration::registerCodecs();
  DJLSEncoderRegistration::registerCodecs();
}

// A CT of side x side values (or a colour image): 16-bit, or 8-bit for the JPEG
// processes that take no more; with a window, a rescale, a character set and a VOI
// table, each of which the library reads. With uniform, every value is the same.
DcmFileFormat ct(uint16_t side, uint16_t bits, bool uniform, int32_t frames = 1, bool colour = false) {
  fixture::Image image;
  if (colour) image.photometric = "RGB";
  image.rows = image.columns = side;
  image.bitsAllocated = bits;
  image.signedPixels = false;
  image.frames = frames;
  image.window = true;
  image.centre = 100;
  image.width = 200;
  image.slope = 2;
  for (int32_t i = 0; i < side * side * frames * (colour ? 3 : 1); ++i)
    image.values.push_back(uniform ? 90 : (i * 7) % 200);
  DcmFileFormat file = fixture::make(image);
  DcmDataset* d = file.getDataset();
  d->putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 100");
  d->putAndInsertString(DCM_NumberOfFrames, std::to_string(frames).c_str());
  d->putAndInsertString(DCM_ImageType, "ORIGINAL\\PRIMARY\\AXIAL");
  DcmItem* item = nullptr;
  d->findOrCreateSequenceItem(DCM_VOILUTSequence, item, -2);
  const Uint16 descriptor[3] = {256, 0, 16};
  item->putAndInsertUint16Array(DCM_LUTDescriptor, descriptor, 3);
  std::vector<Uint16> table(256);
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<Uint16>(i * 200);
  item->putAndInsertUint16Array(DCM_LUTData, table.data(), 256);
  return file;
}

std::vector<uint8_t> encoded(DcmFileFormat file, E_TransferSyntax xfer,
                             const std::function<void(DcmDataset&)>& claim = nullptr) {
  registerEncoders();
  if (DcmXfer(xfer).isEncapsulated() && file.getDataset()->chooseRepresentation(xfer, nullptr).bad()) return {};
  if (claim) claim(*file.getDataset());
  return fixture::bytes(file, xfer);
}

// Where the dataset starts: behind the meta header, whose group length says how long it is.
size_t datasetStart(const std::vector<uint8_t>& bytes) {
  return 144 + (bytes[140] | bytes[141] << 8 | bytes[142] << 16 | size_t{bytes[143]} << 24);
}

size_t find(const std::vector<uint8_t>& bytes, size_t from, uint16_t group, uint16_t element) {
  const uint8_t tag[4] = {static_cast<uint8_t>(group), static_cast<uint8_t>(group >> 8),
                          static_cast<uint8_t>(element), static_cast<uint8_t>(element >> 8)};
  for (size_t at = from; at + 12 <= bytes.size(); ++at)
    if (std::memcmp(&bytes[at], tag, 4) == 0) return at;
  return 0;
}

// The top bit of the length of the first element of the tag set, as one flipped bit
// on a medium does: a value of a few bytes claims two gigabytes. lengthAt: where the
// four bytes of the length start behind the tag (4 for implicit VR and items, 8 for
// the long explicit form).
std::vector<uint8_t> flipped(std::vector<uint8_t> bytes, size_t from, uint16_t group, uint16_t element,
                             size_t lengthAt = 4) {
  const size_t at = find(bytes, from, group, element);
  if (at == 0) return {};
  bytes[at + lengthAt + 3] |= 0x80;
  return bytes;
}

std::vector<uint8_t> implicitWithFlip(const DcmTagKey& tag) {
  const std::vector<uint8_t> bytes = encoded(ct(32, 16, false), EXS_LittleEndianImplicit);
  return flipped(bytes, datasetStart(bytes), tag.getGroup(), tag.getElement());
}

std::function<void(DcmDataset&)> claimSide(Uint16 side) {
  return [side](DcmDataset& d) {
    d.putAndInsertUint16(DCM_Rows, side);
    d.putAndInsertUint16(DCM_Columns, side);
  };
}

std::vector<uint8_t> overlayClaim() {
  DcmFileFormat file = ct(32, 16, false);
  DcmDataset* d = file.getDataset();
  d->putAndInsertUint16(DcmTagKey(0x6000, 0x0010), 65535);
  d->putAndInsertUint16(DcmTagKey(0x6000, 0x0011), 65535);
  d->putAndInsertString(DcmTagKey(0x6000, 0x0015), "2147483647");
  d->putAndInsertString(DcmTagKey(0x6000, 0x0040), "G");
  d->putAndInsertSint16Array(DcmTagKey(0x6000, 0x0050), std::vector<Sint16>{1, 1}.data(), 2);
  d->putAndInsertUint16(DcmTagKey(0x6000, 0x0100), 1);
  d->putAndInsertUint16(DcmTagKey(0x6000, 0x0102), 0);
  const Uint8 data[8] = {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0};
  d->putAndInsertUint8Array(DcmTagKey(0x6000, 0x3000), data, 8);
  return encoded(file, EXS_LittleEndianExplicit);
}

std::vector<uint8_t> paletteClaim() {
  DcmFileFormat file = ct(32, 8, false);
  DcmDataset* d = file.getDataset();
  d->putAndInsertString(DCM_PhotometricInterpretation, "PALETTE COLOR");
  d->findAndDeleteElement(DCM_VOILUTSequence);
  const Uint16 descriptor[3] = {0, 0, 16};  // 65,536 entries of 16 bits ...
  const Uint16 entries[4] = {0, 1000, 2000, 3000};  // ... of which four are there
  for (const DcmTagKey& tag : {DCM_RedPaletteColorLookupTableDescriptor, DCM_GreenPaletteColorLookupTableDescriptor,
                               DCM_BluePaletteColorLookupTableDescriptor})
    d->putAndInsertUint16Array(tag, descriptor, 3);
  for (const DcmTagKey& tag : {DCM_RedPaletteColorLookupTableData, DCM_GreenPaletteColorLookupTableData,
                               DCM_BluePaletteColorLookupTableData})
    d->putAndInsertUint16Array(tag, entries, 4);
  return encoded(file, EXS_LittleEndianExplicit);
}

struct HostileCase {
  const char* name;
  std::function<std::vector<uint8_t>()> bytes;
};

const HostileCase kHostile[] = {
    // One flipped bit in the length of an element of a 2 KB file.
    {"rows_length", [] { return implicitWithFlip(DCM_Rows); }},
    {"columns_length", [] { return implicitWithFlip(DCM_Columns); }},
    {"samples_per_pixel_length", [] { return implicitWithFlip(DCM_SamplesPerPixel); }},
    {"photometric_interpretation_length", [] { return implicitWithFlip(DCM_PhotometricInterpretation); }},
    {"bits_allocated_length", [] { return implicitWithFlip(DCM_BitsAllocated); }},
    {"bits_stored_length", [] { return implicitWithFlip(DCM_BitsStored); }},
    {"high_bit_length", [] { return implicitWithFlip(DCM_HighBit); }},
    {"pixel_representation_length", [] { return implicitWithFlip(DCM_PixelRepresentation); }},
    {"number_of_frames_length", [] { return implicitWithFlip(DCM_NumberOfFrames); }},
    {"window_centre_length", [] { return implicitWithFlip(DCM_WindowCenter); }},
    {"rescale_slope_length", [] { return implicitWithFlip(DCM_RescaleSlope); }},
    {"character_set_length", [] { return implicitWithFlip(DCM_SpecificCharacterSet); }},
    {"image_type_length", [] { return implicitWithFlip(DCM_ImageType); }},
    {"voi_table_descriptor_length", [] { return implicitWithFlip(DCM_LUTDescriptor); }},
    {"voi_table_data_length", [] { return implicitWithFlip(DCM_LUTData); }},
    {"pixel_data_length", [] { return implicitWithFlip(DCM_PixelData); }},
    {"meta_header_version_length",
     [] { return flipped(encoded(ct(32, 16, false), EXS_LittleEndianExplicit), 132, 0x0002, 0x0001, 8); }},
    {"rle_fragment_length",
     [] {
       const std::vector<uint8_t> bytes = encoded(ct(32, 16, false), EXS_RLELossless);
       const size_t pixels = find(bytes, datasetStart(bytes), 0x7FE0, 0x0010);
       const size_t table = find(bytes, pixels, 0xFFFE, 0xE000);  // the offset table, then the fragment
       return flipped(bytes, table + 8, 0xFFFE, 0xE000);
     }},
    // Compressed frames far larger than any coding of the file's bytes can give.
    {"rle_claims_16384_squared", [] { return encoded(ct(8, 16, false), EXS_RLELossless, claimSide(16384)); }},
    {"jpeg_baseline_claims_16384_squared",
     [] { return encoded(ct(8, 8, false), EXS_JPEGProcess1, claimSide(16384)); }},
    {"jpeg_lossless_claims_16384_squared",
     [] { return encoded(ct(8, 16, false), EXS_JPEGProcess14SV1, claimSide(16384)); }},
    {"jpeg_ls_claims_16384_squared", [] { return encoded(ct(8, 16, false), EXS_JPEGLSLossless, claimSide(16384)); }},
    {"rle_claims_a_million_frames",
     [] {
       return encoded(ct(64, 16, false), EXS_RLELossless,
                      [](DcmDataset& d) { d.putAndInsertString(DCM_NumberOfFrames, "1000000"); });
     }},
    // Tables and planes the header makes large.
    {"overlay_of_65535_squared", overlayClaim},
    {"palette_of_65536_entries_with_four", paletteClaim},
};

// Fault guarded: one flipped bit in the length of High Bit made the library map 2 GB
// for a 7.5 KB file; a compressed file's header could claim a frame of 2^28 pixels.
TEST(HostileHeader, NoCaseCostsMoreThanItsFileAccountsFor) {
  // The highest use of memory is measured in a process of the table's own; a case
  // that costs too much raises it at once.
  if (!std::getenv(kAloneRun))
    return fixture::runAlone("HostileHeader.NoCaseCostsMoreThanItsFileAccountsFor", kAloneRun, "",
                             std::chrono::seconds(120));
  // What any first file costs: the dictionary, the decoders, the tables.
  fixture::callEveryEntry(encoded(ct(32, 16, false), EXS_LittleEndianImplicit));
  for (const HostileCase& c : kHostile) {
    const std::vector<uint8_t> bytes = c.bytes();
    ASSERT_FALSE(bytes.empty()) << c.name;
    const long before = vmPeakKb();
    fixture::callEveryEntry(bytes);
    const long grown = vmPeakKb() - before;
    std::printf("%s: %zu bytes, highest use of memory %+ld KB\n", c.name, bytes.size(), grown);
    EXPECT_LT(grown, kLargeKb) << c.name;
  }
}

struct RealCase {
  const char* name;
  E_TransferSyntax xfer;
  uint16_t bits;
  bool uniform;
  int32_t frames;
  bool colour = false;
};

void PrintTo(const RealCase& c, std::ostream* os) { *os << c.name; }

// Real files of every syntax the library decodes, the uniform ones compressed about
// as far as their coding goes, with every frame.
const RealCase kReal[] = {
    {"rle", EXS_RLELossless, 16, false, 1},
    {"rle_uniform", EXS_RLELossless, 16, true, 3},
    {"rle_eight_bit_uniform", EXS_RLELossless, 8, true, 1},
    {"jpeg_baseline", EXS_JPEGProcess1, 8, false, 1},
    {"jpeg_baseline_uniform", EXS_JPEGProcess1, 8, true, 2},
    {"jpeg_extended_uniform", EXS_JPEGProcess2_4, 8, true, 1},
    {"jpeg_progressive_uniform", EXS_JPEGProcess10_12, 8, true, 1},
    {"jpeg_lossless_uniform", EXS_JPEGProcess14SV1, 16, true, 2},
    {"jpeg_lossless_process_14", EXS_JPEGProcess14, 16, false, 1},
    {"jpeg_ls", EXS_JPEGLSLossless, 16, false, 1},
    {"jpeg_ls_uniform", EXS_JPEGLSLossless, 16, true, 3},
    {"jpeg_ls_near_lossless_uniform", EXS_JPEGLSLossy, 16, true, 1},
    {"deflated_uniform", EXS_DeflatedLittleEndianExplicit, 16, true, 2},
    {"rle_colour_uniform", EXS_RLELossless, 8, true, 2, true},
    {"jpeg_baseline_colour_uniform", EXS_JPEGProcess1, 8, true, 1, true},  // subsampled chroma
    {"jpeg_ls_colour_uniform", EXS_JPEGLSLossless, 8, true, 2, true},
};

class RealFile : public testing::TestWithParam<RealCase> {};

TEST_P(RealFile, StillRendersEveryFrame) {
  const RealCase& c = GetParam();
  constexpr uint16_t kSide = 256;
  const std::vector<uint8_t> bytes = encoded(ct(kSide, c.bits, c.uniform, c.frames, c.colour), c.xfer);
  ASSERT_FALSE(bytes.empty());
  Handle h(bytes);
  for (int32_t frame = 0; frame < c.frames; ++frame) {
    Bitmap b;
    TConvertParams cp{};
    TWindowParams wp{};
    cp.Frame = frame;
    ASSERT_EQ(PV_DO2LEAD(h.get(), &b.bmp, &cp, &wp), RL_OK) << "frame " << frame << ", " << bytes.size() << " bytes";
    ASSERT_EQ(b.bmp.Width, kSide);
    ASSERT_EQ(b.bmp.Height, kSide);
    if (c.uniform) {
      EXPECT_EQ(DisplayBitmapPixel(&b.bmp, kSide / 2, kSide / 2), DisplayBitmapPixel(&b.bmp, 3, 5));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RealFile, testing::ValuesIn(kReal),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
