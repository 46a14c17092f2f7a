// Plain grey frames are windowed straight from the bytes. The same file in big
// endian takes DCMTK's image, so each case compares both pixel for pixel.
#include "DicomFixture.h"
#include "PlainGreyFrame.h"
#include "RenderDataset.h"
#include "RenderRecords.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using fixture::Bitmap;
using fixture::Handle;

// The stored bits run from high - stored + 1 up to high, so stored 12 with high 13 uses bits 2 to
// 13 of the 16. width is read just when centre is given.
struct GreyCase {
  const char* name;
  uint16_t allocated, stored, high;
  bool isSigned;
  const char* photometric;
  double slope, intercept;
  const char* centre;  // the file's window, null for none
  const char* width;
};

// 67 x 67 pixels keep the pixel data value in the bytes; two frames, random
// words with noise outside the stored bits.
DcmFileFormat make(const GreyCase& c) {
  fixture::Image image;
  image.rows = image.columns = 67;
  image.frames = 2;
  image.bitsAllocated = c.allocated;
  image.signedPixels = c.isSigned;
  image.photometric = c.photometric;
  image.slope = c.slope;
  image.intercept = c.intercept;
  // The seed depends on the bit sizes alone, so a failure comes back with the same pixels on the
  // next run.
  std::mt19937 rng(c.allocated * 100 + c.stored);
  for (int i = 0; i < 67 * 67 * 2; ++i) image.values.push_back(static_cast<int32_t>(rng() % (1u << c.allocated)));
  DcmFileFormat file = fixture::make(image);
  DcmDataset* d = file.getDataset();
  d->putAndInsertUint16(DCM_BitsStored, c.stored);
  d->putAndInsertUint16(DCM_HighBit, c.high);
  d->putAndInsertUint16(DCM_PixelPaddingValue, 0);
  if (c.centre) {
    d->putAndInsertString(DCM_WindowCenter, c.centre);
    d->putAndInsertString(DCM_WindowWidth, c.width);
  }
  return file;
}

// Tries frame 0 on a handle of its own and works on a copy, which leaves the caller's bytes for
// the comparison. Bytes that give no dataset also count as not taken.
bool takesPlainPath(std::vector<uint8_t> bytes) {
  Handle h(std::move(bytes));
  render::RenderDataset* ds = render::RenderDataset::of(h.get());
  render::PlainGreyFrame plain;
  return ds && plain.read(*ds, 0);
}

void expectSame(const Bitmap& fast, const Bitmap& dcmtk, const std::string& what) {
  // Sizes come first: the loops run over the size of fast, and grey would read outside a smaller
  // dcmtk bitmap. Differences are counted, so a wrong frame gives one failure and not up to 4489.
  ASSERT_EQ(fast.bmp.Width, dcmtk.bmp.Width) << what;
  ASSERT_EQ(fast.bmp.Height, dcmtk.bmp.Height) << what;
  EXPECT_EQ(fast.bmp.WindowCentre, dcmtk.bmp.WindowCentre) << what;
  EXPECT_EQ(fast.bmp.WindowWidth, dcmtk.bmp.WindowWidth) << what;
  int differing = 0;
  for (int32_t y = 0; y < fast.bmp.Height; ++y)
    for (int32_t x = 0; x < fast.bmp.Width; ++x) differing += fast.grey(x, y) != dcmtk.grey(x, y);
  EXPECT_EQ(differing, 0) << what;
}

TEST(PlainGreyFrame, SameAsDcmtkOnEveryKindOfPlainFrame) {
  const GreyCase cases[] = {
      {"ct", 16, 16, 15, true, "MONOCHROME2", 1, -1024, "40", "400"},
      {"12 bit unsigned, pixel range", 16, 12, 11, false, "MONOCHROME2", 1, 0, nullptr, nullptr},
      {"12 bit signed", 16, 12, 11, true, "MONOCHROME2", 1, 0, "-100.5", "700.25"},
      {"high bit above stored", 16, 12, 13, true, "MONOCHROME2", 1, 0, nullptr, nullptr},
      {"10 bit at the top, rescale", 16, 10, 15, false, "MONOCHROME2", 0.5, -100, "30", "77"},
      {"8 bit inverse", 8, 8, 7, false, "MONOCHROME1", 1, 0, "128", "256"},
      {"6 bit signed inverse, rescale", 8, 6, 6, true, "MONOCHROME1", 2.5, 3, nullptr, nullptr},
      {"16 bit unsigned inverse", 16, 16, 15, false, "MONOCHROME1", 0.3, 7, "100.5", "33.3"},
      {"file width below 1", 16, 12, 11, true, "MONOCHROME2", 1, 0, "10", "0.5"},
      {"file window beyond the values", 16, 12, 11, false, "MONOCHROME2", 1, 0, "100000", "10"},
      {"file window width 1", 8, 8, 7, true, "MONOCHROME2", 1, 0, "3", "1"},
  };
  // 0/0 is the pixel range; a width below 1 counts as 1.
  const std::pair<int32_t, int32_t> windows[] = {{0, 0}, {50, 1}, {-5000, 3}, {12, 100000}, {200, -7}, {7, 2}};
  for (const GreyCase& c : cases) {
    DcmFileFormat file = make(c);
    std::vector<uint8_t> little = fixture::bytes(file), big = fixture::bytes(file, EXS_BigEndianExplicit);
    // Both asserts are needed for the result to mean anything: if the two files took the same
    // path, the code would be compared with itself.
    ASSERT_TRUE(takesPlainPath(little)) << c.name;
    ASSERT_FALSE(takesPlainPath(big)) << c.name;
    // The handles stay open across frames and windows, so whatever they keep from one conversion
    // must not leak into the next.
    Handle fast(std::move(little)), dcmtk(std::move(big));
    for (int32_t frame : {0, 1}) {
      const std::string what = std::string(c.name) + ", frame " + std::to_string(frame);
      Bitmap a, b;
      TConvertParams ca{}, cb{};
      TWindowParams wa{}, wb{};
      ca.Frame = cb.Frame = frame;
      // Window parameters of 0 take the file's window, or the pixel range where it has none, and
      // the call hands back the window used. Fractions such as -100.5 / 700.25 have to come back
      // the same from both.
      ASSERT_EQ(PV_DO2LEAD(fast.get(), &a.bmp, &ca, &wa), RL_OK) << what;
      ASSERT_EQ(PV_DO2LEAD(dcmtk.get(), &b.bmp, &cb, &wb), RL_OK) << what;
      EXPECT_EQ(wa.Centre, wb.Centre) << what;
      EXPECT_EQ(wa.Width, wb.Width) << what;
      expectSame(a, b, what + ", file window");
      for (auto [centre, width] : windows) {
        // For P_ChangeCW 0/0 means the pixel range, not the file's window as in PV_DO2LEAD.
        wa.Centre = wb.Centre = centre;
        wa.Width = wb.Width = width;
        ASSERT_EQ(P_ChangeCW(fast.get(), &a.bmp, &ca, &wa), RL_OK) << what;
        ASSERT_EQ(P_ChangeCW(dcmtk.get(), &b.bmp, &cb, &wb), RL_OK) << what;
        expectSame(a, b, what + ", window " + std::to_string(centre) + "/" + std::to_string(width));
      }
    }
  }
}

// Anything beyond the plain kind is left to DCMTK's image.
TEST(PlainGreyFrame, OtherFramesAreNotTaken) {
  const GreyCase plain = {"plain", 16, 12, 11, true, "MONOCHROME2", 1, 0, "40", "400"};
  auto bytesWith = [&](auto change) {
    DcmFileFormat file = make(plain);
    change(*file.getDataset());
    return fixture::bytes(file);
  };
  // The unchanged file is taken, so each refusal below comes from its own change.
  EXPECT_TRUE(takesPlainPath(bytesWith([](DcmDataset&) {})));
  const std::vector<uint8_t> whole = bytesWith([](DcmDataset&) {});
  // Frame 0 is still complete here; two bytes missing from the last frame are enough.
  EXPECT_FALSE(takesPlainPath(std::vector<uint8_t>(whole.begin(), whole.end() - 2)));  // truncated
  EXPECT_FALSE(takesPlainPath(bytesWith([](DcmDataset& d) { d.putAndInsertString(DCM_RescaleSlope, "2"); })));
  EXPECT_FALSE(takesPlainPath(bytesWith([](DcmDataset& d) { d.putAndInsertString(DCM_WindowWidth, "wide"); })));
  // The smallest 12 bit signed value, -2048, becomes -1124.25, no whole number; the frames taken
  // above with a slope other than 1 start at -100, -77 and 7.
  EXPECT_FALSE(takesPlainPath(bytesWith([](DcmDataset& d) {  // values rescaled from -100.25 on
    d.putAndInsertString(DCM_RescaleSlope, "0.5");
    d.putAndInsertString(DCM_RescaleIntercept, "-100.25");
  })));
  // 12 stored bits ending at bit 10 would begin at bit -1.
  EXPECT_FALSE(takesPlainPath(bytesWith([](DcmDataset& d) { d.putAndInsertUint16(DCM_HighBit, 10); })));
  // One frame more than the pixel data holds.
  EXPECT_FALSE(takesPlainPath(bytesWith([](DcmDataset& d) { d.putAndInsertString(DCM_NumberOfFrames, "3"); })));
  EXPECT_FALSE(takesPlainPath(bytesWith([](DcmDataset& d) { d.putAndInsertUint16(DCM_OverlayRows, 67); })));
  // The sequence counts by being there, even without an item.
  EXPECT_FALSE(takesPlainPath(bytesWith([](DcmDataset& d) {
    d.insertEmptyElement(DCM_ModalityLUTSequence);
  })));
  EXPECT_FALSE(takesPlainPath(bytesWith([](DcmDataset& d) {
    d.putAndInsertString(DCM_PhotometricInterpretation, "PALETTE COLOR");
  })));
}

}  // namespace
