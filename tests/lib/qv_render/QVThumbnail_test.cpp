/*
 * Draws small DICOM images in code, has QVThumbnail turn them into 24-bit bitmaps and checks the
 * bytes on disk. An Image holds size, depth, window and a pixel function; writeDicom stores it as
 * a DICOM file, thumbnailOf converts that file and loads the result into a Bitmap, which finds
 * pixels by the header's width. Files lie in the fixture's temporary folder, so their paths are
 * good for one test. Expected values are worked out by hand from the scaling, the window and the
 * bitmap layout.
 */
#include "QVException.h"
#include "QVThumbnail.h"
#include "TempFolder.h"
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcrleerg.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Set value before writeDicom runs, since calling an empty std::function throws. Colour goes with
// 8 bits, because the 16-bit branch of writeDicom asks for sample 0 alone.
struct Image {
  Image(int c, int r) : columns(c), rows(r) {}
  int columns, rows;
  bool colour = false;
  int bits = 8;
  // A null window leaves the attribute out of the file. A backslash inside the text separates
  // several values.
  const char* windowCenter = nullptr;
  const char* windowWidth = nullptr;
  // Called with x and y counted from the top left; sample runs 0, 1, 2 for red, green, blue and
  // stays 0 in a grey image.
  std::function<uint16_t(int x, int y, int sample)> value;
  bool rle = false;
};

class Thumbnail : public testing::Test {
protected:
  std::string path(const std::string& name) const { return m_dir.file(name); }

  // Returns the full path of the stored file. A second call with the same name overwrites the
  // first file.
  std::string writeDicom(const std::string& name, const Image& image) const {
    DcmFileFormat file;
    DcmDataset* d = file.getDataset();
    d->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    d->putAndInsertString(DCM_SOPInstanceUID, "1.2.3.4.5");
    const int samples = image.colour ? 3 : 1;
    d->putAndInsertUint16(DCM_SamplesPerPixel, Uint16(samples));
    d->putAndInsertString(DCM_PhotometricInterpretation, image.colour ? "RGB" : "MONOCHROME2");
    // Value 0 means the samples of one pixel lie side by side, which is how the loop below indexes
    // them.
    if (image.colour) d->putAndInsertUint16(DCM_PlanarConfiguration, 0);
    d->putAndInsertUint16(DCM_Rows, Uint16(image.rows));
    d->putAndInsertUint16(DCM_Columns, Uint16(image.columns));
    // Any depth other than 8 is stored in 16-bit words: 12 bits give 16 allocated, 12 stored and
    // high bit 11.
    d->putAndInsertUint16(DCM_BitsAllocated, Uint16(image.bits == 8 ? 8 : 16));
    d->putAndInsertUint16(DCM_BitsStored, Uint16(image.bits));
    d->putAndInsertUint16(DCM_HighBit, Uint16(image.bits - 1));
    d->putAndInsertUint16(DCM_PixelRepresentation, 0);
    if (image.windowCenter) d->putAndInsertString(DCM_WindowCenter, image.windowCenter);
    if (image.windowWidth) d->putAndInsertString(DCM_WindowWidth, image.windowWidth);
    const size_t count = size_t(image.columns) * image.rows * samples;
    if (image.bits == 8) {
      std::vector<Uint8> pixels(count);
      for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.columns; ++x)
          for (int s = 0; s < samples; ++s)
            pixels[(size_t(y) * image.columns + x) * samples + s] = Uint8(image.value(x, y, s));
      d->putAndInsertUint8Array(DCM_PixelData, pixels.data(), count);
    } else {
      std::vector<Uint16> pixels(count);
      for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.columns; ++x) pixels[size_t(y) * image.columns + x] = image.value(x, y, 0);
      d->putAndInsertUint16Array(DCM_PixelData, pixels.data(), count);
    }
    E_TransferSyntax xfer = EXS_LittleEndianExplicit;
    // The encoder must be registered before the compressed form is made. It can go again before
    // saving, because the dataset then already holds the RLE form that saveFile writes.
    if (image.rle) {
      DcmRLEEncoderRegistration::registerCodecs();
      EXPECT_TRUE(d->chooseRepresentation(EXS_RLELossless, nullptr).good());
      xfer = EXS_RLELossless;
      DcmRLEEncoderRegistration::cleanup();
    }
    // EXPECT is used because ASSERT needs a function that returns void.
    EXPECT_TRUE(file.saveFile(path(name).c_str(), xfer).good());
    return path(name);
  }

  TempFolder m_dir;
};

// A file that cannot be opened gives an empty vector, which le32 and Bitmap::pixel both cope with.
std::vector<unsigned char> readBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lowest byte first: E6 1D 00 00 gives 0x1DE6 = 7654. A buffer that is too short gives 0 instead
// of a read past its end. The casts keep the shift by 24 out of signed int.
uint32_t le32(const std::vector<unsigned char>& b, size_t at) {
  if (b.size() < at + 4) return 0;
  return b[at] | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}

struct Bitmap {
  std::vector<unsigned char> bytes;
  // In a BMP file a 14-byte file header is followed by the info header, with the width at byte 18
  // and the height at byte 22.
  int width() const { return int(le32(bytes, 18)); }
  int height() const { return int(le32(bytes, 22)); }
  // Rows are padded to a multiple of 4 bytes: width 50 needs 150 and takes 152, width 33 needs 99
  // and takes 100.
  size_t stride() const { return (3 * size_t(width()) + 3) / 4 * 4; }
  // Row counted from the bottom of the picture, as stored; bytes blue, green, red.
  const unsigned char* pixel(int x, int storedRow) const {
    // Static, so that the caller can still read three bytes through the returned pointer after the
    // failure is recorded.
    static const unsigned char kNone[3] = {};
    // Pixels start after 54 header bytes. Just the end of the buffer is checked, so an x beyond
    // the width lands in the padding or the next row.
    const size_t at = 54 + size_t(storedRow) * stride() + 3 * size_t(x);
    if (at + 3 > bytes.size()) {
      ADD_FAILURE() << "pixel " << x << "," << storedRow << " outside the bitmap";
      return kNone;
    }
    return bytes.data() + at;
  }
};

// A false result is recorded but does not stop the test; the bitmap is read anyway and is empty if
// no file exists.
Bitmap thumbnailOf(const std::string& dicom, const std::string& bmp, bool scouts = false) {
  EXPECT_TRUE(QVThumbnail(dicom, bmp, scouts).createThumbnail());
  return {readBytes(bmp)};
}

// The bytes are blue, green, red, so this is a light yellow. A grey pixel has three equal bytes
// and cannot match.
bool isMark(const unsigned char* p) { return p[0] == 0x80 && p[1] == 0xFF && p[2] == 0xFF; }

TEST_F(Thumbnail, SquareImageGives50By50BottomUpBitmap) {
  Image image(512, 512);
  image.value = [](int, int y, int) { return uint16_t(y < 256 ? 0 : 255); };  // white lower half
  const Bitmap bmp = thumbnailOf(writeDicom("square.dcm", image), path("square.bmp"));
  // 54 header bytes plus 50 rows of 152 bytes make 7654, or 0x1DE6, the E6 1D in the expected
  // header. The assert also protects the copy of the first 54 bytes.
  ASSERT_EQ(bmp.bytes.size(), 7654u);
  const std::vector<unsigned char> header(bmp.bytes.begin(), bmp.bytes.begin() + 54);
  const std::vector<unsigned char> expected = {
      'B', 'M', 0xE6, 0x1D, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 50, 0, 0, 0, 50, 0, 0, 0,
      1, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(header, expected);
  EXPECT_EQ(bmp.stride(), 152u);
  EXPECT_EQ(bmp.pixel(10, 0)[0], 255);   // bottom row first
  EXPECT_EQ(bmp.pixel(10, 49)[0], 0);
  // Row 16 carries a marking line when scouts are on, so it must be plain here.
  EXPECT_FALSE(isMark(bmp.pixel(10, 16)));
}

TEST_F(Thumbnail, LongerSideBecomes50) {
  struct Case { int columns, rows, width, height; };
  // The shorter side follows in proportion: 200 * 50 / 300 is 33.3 and becomes 33. The 40x20 image
  // shows that small images are enlarged.
  for (const Case& c : {Case{300, 200, 50, 33}, Case{200, 300, 33, 50}, Case{40, 20, 50, 25}}) {
    Image image(c.columns, c.rows);
    image.value = [](int x, int, int) { return uint16_t(x & 0xFF); };
    const Bitmap bmp = thumbnailOf(writeDicom("size.dcm", image), path("size.bmp"));
    EXPECT_EQ(bmp.width(), c.width) << c.columns << "x" << c.rows;
    EXPECT_EQ(bmp.height(), c.height) << c.columns << "x" << c.rows;
    EXPECT_EQ(bmp.bytes.size(), 54 + bmp.stride() * c.height);
  }
}

TEST_F(Thumbnail, FirstStoredWindowIsApplied) {
  Image image(64, 64);
  image.bits = 12;
  image.value = [](int x, int, int) { return uint16_t(x < 32 ? 0 : 100); };
  // The first window spans about 49 to 51, so 0 turns black and 100 white. The second would leave
  // 100 at about 6 of 255, so the checks tell which one was used.
  image.windowCenter = "50\\2000";
  image.windowWidth = "2\\4000";
  const Bitmap windowed = thumbnailOf(writeDicom("windowed.dcm", image), path("windowed.bmp"));
  EXPECT_EQ(windowed.pixel(5, 20)[0], 0);
  EXPECT_EQ(windowed.pixel(45, 20)[0], 255);

  image.windowCenter = image.windowWidth = nullptr;  // no window: the full range of the bits
  const Bitmap plain = thumbnailOf(writeDicom("plain.dcm", image), path("plain.bmp"));
  // 100 out of 4095 comes to about 6 out of 255.
  EXPECT_LT(plain.pixel(45, 20)[0], 20);
}

TEST_F(Thumbnail, ColourImageKeepsItsColours) {
  Image image(60, 60);
  image.colour = true;
  // This window would push the three samples to full brightness if it were applied to colour
  // images.
  image.windowCenter = "0";
  image.windowWidth = "1";
  image.value = [](int, int, int s) { return uint16_t(s == 0 ? 200 : s == 1 ? 100 : 30); };
  const Bitmap bmp = thumbnailOf(writeDicom("colour.dcm", image), path("colour.bmp"));
  const unsigned char* p = bmp.pixel(20, 20);
  EXPECT_EQ(p[0], 30);
  EXPECT_EQ(p[1], 100);
  EXPECT_EQ(p[2], 200);
}

TEST_F(Thumbnail, CompressedImageIsDecoded) {
  Image image(100, 100);
  // writeDicom has removed its encoder by the time the thumbnail is made, so the converter must
  // provide the decoding itself.
  image.rle = true;
  image.value = [](int x, int, int) { return uint16_t(x < 50 ? 0 : 255); };
  const Bitmap bmp = thumbnailOf(writeDicom("rle.dcm", image), path("rle.bmp"));
  ASSERT_EQ(bmp.width(), 50);
  // The step at column 50 falls at thumbnail column 25, so column 40 is well inside the white
  // half.
  EXPECT_EQ(bmp.pixel(40, 10)[1], 255);
}

TEST_F(Thumbnail, PseudoScoutLinesLieWhereExpected) {
  Image image(512, 512);
  image.value = [](int, int, int) { return uint16_t(0); };
  const Bitmap bmp = thumbnailOf(writeDicom("scout.dcm", image), path("scout.bmp"), true);
  // Five lines, three rows apart, run from column 5 to column 44. The columns next to both ends
  // are checked as well, which pins the margin of five pixels.
  for (int row = 0; row < 50; ++row) {
    const bool line = row == 16 || row == 19 || row == 22 || row == 25 || row == 28;
    EXPECT_EQ(isMark(bmp.pixel(5, row)), line) << row;
    EXPECT_EQ(isMark(bmp.pixel(44, row)), line) << row;
    EXPECT_FALSE(isMark(bmp.pixel(4, row)));
    EXPECT_FALSE(isMark(bmp.pixel(45, row)));
  }
}

// Guards the short-image fault: the later marking lines once fell above the top row.
TEST_F(Thumbnail, MarkingLinesOfAShortImageStayInside) {
  Image image(500, 100);
  image.value = [](int, int, int) { return uint16_t(0); };
  const Bitmap bmp = thumbnailOf(writeDicom("short.dcm", image), path("short.bmp"), true);
  ASSERT_EQ(bmp.height(), 10);
  // 500x100 shrinks to 50x10. Lines stand at 3, 6 and 9; the next steps, 12 and 15, would be
  // outside the ten rows.
  for (int row = 0; row < 10; ++row) EXPECT_EQ(isMark(bmp.pixel(20, row)), row == 3 || row == 6 || row == 9);

  for (int height : {1, 2, 5}) {  // buffers of exactly the thumbnail's size
    // Eight pixels of 3 bytes make 24 bytes, and twelve make 36, so neither width needs padding. A
    // write beyond such a buffer is out of bounds, which a memory checker can report.
    std::vector<unsigned char> buffer(24 * size_t(height), 0);
    QVThumbnail::drawPseudoScouts(buffer.data(), 8, height);  // narrower than 11: no pixels
    EXPECT_EQ(buffer, std::vector<unsigned char>(buffer.size(), 0));
    std::vector<unsigned char> wide(36 * size_t(height), 0);
    QVThumbnail::drawPseudoScouts(wide.data(), 12, height);
  }
}

// A missing or unreadable source throws, while a source without pixels or a target that cannot be
// written returns false. In the target cases the DICOM file is good, so the failure comes from the
// target alone.
TEST_F(Thumbnail, FailuresLeaveNoBitmap) {
  try {
    QVThumbnail(path("missing.dcm"), path("missing.bmp"), false).createThumbnail();
    FAIL() << "no exception";
  } catch (const QVException& e) {
    EXPECT_EQ(std::string(e.what()), "File cannot be found[" + path("missing.dcm") + "]");
  }
  std::ofstream(path("text.dcm")) << "not a DICOM file";
  EXPECT_THROW(QVThumbnail(path("text.dcm"), path("text.bmp"), false).createThumbnail(), QVException);

  DcmFileFormat noPixels;
  noPixels.getDataset()->putAndInsertString(DCM_PatientName, "Muster^Max");
  ASSERT_TRUE(noPixels.saveFile(path("nopixels.dcm").c_str(), EXS_LittleEndianExplicit).good());
  EXPECT_FALSE(QVThumbnail(path("nopixels.dcm"), path("nopixels.bmp"), false).createThumbnail());

  Image image(20, 20);
  image.value = [](int, int, int) { return uint16_t(9); };
  const std::string dicom = writeDicom("ok.dcm", image);
  EXPECT_FALSE(QVThumbnail(dicom, path("no/such/folder.bmp"), false).createThumbnail());
  fs::create_directory(path("folder.bmp"));  // a folder in place of the bitmap
  EXPECT_FALSE(QVThumbnail(dicom, path("folder.bmp"), false).createThumbnail());

  for (const auto& entry : fs::directory_iterator(m_dir.path())) EXPECT_NE(entry.path().extension(), ".part");
  EXPECT_FALSE(fs::exists(path("missing.bmp")));
  EXPECT_FALSE(fs::exists(path("text.bmp")));
  EXPECT_FALSE(fs::exists(path("nopixels.bmp")));
  EXPECT_TRUE(fs::is_directory(path("folder.bmp")));
}

TEST_F(Thumbnail, ExistingBitmapIsReplaced) {
  // Longer than the new 7654 bytes, so a tail of old content would show up in the size.
  std::ofstream(path("old.bmp")) << std::string(10000, 'x');
  Image image(50, 50);
  image.value = [](int, int, int) { return uint16_t(7); };
  const Bitmap bmp = thumbnailOf(writeDicom("replace.dcm", image), path("old.bmp"));
  EXPECT_EQ(bmp.bytes.size(), 54u + 152u * 50u);
  EXPECT_EQ(bmp.pixel(0, 0)[0], 7);
}

}  // namespace
