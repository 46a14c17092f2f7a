/*
 * Checks how the rendering library turns DICOM pixels into display bitmaps, by reading single grey
 * or colour values back. Small images go from the fixture through a Handle into PV_DO2LEAD, which
 * converts a frame and reports window, kind and flags, and into P_ChangeCW, which converts again
 * with the window the caller sets. The parameter records carry state from one call to the next,
 * and the bitmap carries its rotation, mirroring and inversion into the next conversion.
 */
#include "DicomFixture.h"
#include "RenderRecords.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcrleerg.h>
#include <dcmtk/dcmjpls/djencode.h>
#include <gtest/gtest.h>


namespace {

using fixture::Bitmap;
using fixture::Handle;

// Row 0 holds -2000, -1000, 0, 40 and row 1 holds 100, 1000, 2000, 3000, so grey(3, 0) shows the
// value 40 and grey(1, 1) shows 1000. The window 40/400 spans about -160 to 240: 40 becomes the
// middle grey and 1000 white.
fixture::Image ct(bool window) {
  fixture::Image image;
  image.rows = 3;
  image.columns = 4;
  image.values = {-2000, -1000, 0, 40, 100, 1000, 2000, 3000, 0, 0, 0, 0};
  image.window = window;
  image.centre = 40;
  image.width = 400;
  return image;
}

// What the loader does for frame f: clear, convert with the file's window, re-window.
int16_t load(Handle& h, Bitmap& b, TConvertParams& cp, TWindowParams& wp, int32_t frame = 0) {
  cp.Rotation = cp.Mirrored = cp.Inverted = 0;
  cp.Flags = 0x40;
  cp.Frame = frame;
  wp.FirstConversion = 1;
  const int16_t rc = PV_DO2LEAD(h.get(), &b.bmp, &cp, &wp);
  // An incomplete frame still has a picture to window; other negative codes end the load.
  if (rc < 0 && rc != RL_WARN_INCOMPLETE) return rc;
  // P_ChangeCW reads centre 0 with width 0 as a request for the pixel range, so zeros that the
  // conversion left are raised to 1.
  if (wp.Width == 0) wp.Width = 1;
  if (wp.Centre == 0) wp.Centre = 1;
  return P_ChangeCW(h.get(), &b.bmp, &cp, &wp);
}

TEST(Convert, SixteenBitWithTheFilesWindow) {
  Handle h(fixture::bytes(ct(true)));
  Bitmap b;
  TConvertParams cp{};
  TWindowParams wp{};
  // Both bits are set beforehand because the conversion has to clear them, while 0x40 has to
  // survive.
  cp.Flags = 0x40 | RL_FLAG_BIT0 | RL_FLAG_BIT8;
  ASSERT_EQ(PV_DO2LEAD(h.get(), &b.bmp, &cp, &wp), RL_OK);
  EXPECT_EQ(wp.Centre, 40);
  EXPECT_EQ(wp.Width, 400);
  EXPECT_EQ(cp.Kind, RL_KIND_GREY);
  EXPECT_EQ(cp.Flags, 0x40 | RL_FLAG_KEEPS_ORIENTATION);
  ASSERT_EQ(b.bmp.Width, 4);
  ASSERT_EQ(b.bmp.Height, 3);
  EXPECT_EQ(b.bmp.BitsPerPixel, 8);
  EXPECT_EQ(b.grey(0, 0), 0);
  EXPECT_NEAR(b.grey(3, 0), 128, 1);
  EXPECT_EQ(b.grey(1, 1), 255);
}

TEST(Convert, WithoutWindowReportsThePixelRangeButNotForPet) {
  Handle h(fixture::bytes(ct(false)));
  Bitmap b;
  TConvertParams cp{};
  TWindowParams wp{};
  ASSERT_EQ(PV_DO2LEAD(h.get(), &b.bmp, &cp, &wp), RL_OK);
  // The range -2000 to 3000 gives the centre (-2000 + 3000) / 2 = 500 and the width 3000 + 2000 =
  // 5000; the tolerance allows for counting both ends.
  EXPECT_NEAR(wp.Centre, 500, 1);
  EXPECT_NEAR(wp.Width, 5000, 1);
  EXPECT_EQ(b.grey(0, 0), 0);
  EXPECT_EQ(b.grey(3, 1), 255);

  fixture::Image pet = ct(false);
  pet.modality = "PT";
  Handle p(fixture::bytes(pet));
  Bitmap pb;
  TWindowParams pw{};
  // The call must overwrite the 99; had the record begun with zeros, an untouched one would pass
  // too.
  pw.Centre = pw.Width = 99;
  ASSERT_EQ(PV_DO2LEAD(p.get(), &pb.bmp, &cp, &pw), RL_OK);
  EXPECT_EQ(pw.Centre, 0);
  EXPECT_EQ(pw.Width, 0);
  EXPECT_TRUE(pb.bmp.Flags & DISPLAY_BITMAP_ALLOCATED);
}

TEST(Convert, ChangeWindowRules) {
  Handle h(fixture::bytes(ct(true)));
  Bitmap b;
  TConvertParams cp{};
  TWindowParams wp{};
  wp.Centre = 0, wp.Width = 0;  // the pixel range
  ASSERT_EQ(P_ChangeCW(h.get(), &b.bmp, &cp, &wp), RL_OK);
  EXPECT_EQ(b.grey(0, 0), 0);
  EXPECT_EQ(b.grey(3, 1), 255);
  // Unlike PV_DO2LEAD, this entry does not write the range it found back into the record.
  EXPECT_EQ(wp.Centre, 0);
  wp.Centre = 50, wp.Width = -7;  // counts as width 1: a threshold at 50
  ASSERT_EQ(P_ChangeCW(h.get(), &b.bmp, &cp, &wp), RL_OK);
  EXPECT_EQ(b.grey(3, 0), 0);
  EXPECT_EQ(b.grey(0, 1), 255);
  EXPECT_EQ(b.bmp.WindowWidth, 1);
}

TEST(Convert, EightBitMonochromeOneAndColour) {
  fixture::Image eight;
  eight.bitsAllocated = 8;
  eight.signedPixels = false;
  eight.rows = 1, eight.columns = 2;
  eight.values = {0, 255};
  eight.window = true, eight.centre = 128, eight.width = 256;
  Handle h8(fixture::bytes(eight));
  Bitmap b;
  TConvertParams cp{};
  TWindowParams wp{};
  ASSERT_EQ(load(h8, b, cp, wp), RL_OK);
  EXPECT_EQ(b.grey(0, 0), 0);
  EXPECT_EQ(b.grey(1, 0), 255);

  eight.photometric = "MONOCHROME1";  // low values are white
  Handle h1(fixture::bytes(eight));
  ASSERT_EQ(load(h1, b, cp, wp), RL_OK);
  EXPECT_EQ(b.grey(0, 0), 255);
  EXPECT_EQ(b.grey(1, 0), 0);

  fixture::Image rgb = eight;
  rgb.photometric = "RGB";
  // Two interleaved pixels: 10, 20, 30 reads back as 0x0A141E, with red in the high byte.
  rgb.values = {10, 20, 30, 200, 150, 100};
  Handle hc(fixture::bytes(rgb));
  ASSERT_EQ(load(hc, b, cp, wp), RL_OK);
  EXPECT_EQ(cp.Kind, RL_KIND_COLOUR);
  EXPECT_EQ(b.bmp.BitsPerPixel, 24);
  EXPECT_EQ(DisplayBitmapPixel(&b.bmp, 0, 0), 0x0A141Eu);
  EXPECT_EQ(DisplayBitmapPixel(&b.bmp, 1, 0), 0xC89664u);
}

TEST(Convert, MultiFrameIndexAndOutOfRange) {
  fixture::Image multi = ct(true);
  multi.rows = multi.columns = 2;
  multi.frames = 3;
  multi.values = {-1000, -1000, -1000, -1000, 40, 40, 40, 40, 1000, 1000, 1000, 1000};
  Handle h(fixture::bytes(multi));
  Bitmap b;
  TConvertParams cp{};
  TWindowParams wp{};
  // The frames hold -1000, 40 and 1000 under the window 40/400: black, middle and white, which is
  // f * 127.5.
  for (int32_t f = 0; f < 3; ++f) {
    cp.Frame = f;
    ASSERT_EQ(PV_DO2LEAD(h.get(), &b.bmp, &cp, &wp), RL_OK);
    EXPECT_NEAR(b.grey(1, 1), f * 127.5, 1) << f;
  }
  uint8_t* const data = b.bmp.Data;
  // One past the last frame and one before the first. The refusal must leave the existing bitmap
  // in place.
  for (int32_t bad : {3, -1}) {
    cp.Frame = bad;
    EXPECT_EQ(P_ChangeCW(h.get(), &b.bmp, &cp, &wp), RL_ERR_FRAME);
    EXPECT_EQ(b.bmp.Data, data);
  }
}

// Every frame of a compressed multi-frame file decodes, not only the first.
TEST(Convert, CompressedMultiFrameGivesEveryFrame) {
  DcmRLEEncoderRegistration::registerCodecs();
  DJLSEncoderRegistration::registerCodecs();
  fixture::Image multi = ct(true);
  multi.rows = multi.columns = 8;
  multi.frames = 3;
  for (int32_t f = 0; f < 3; ++f) multi.values.insert(multi.values.end(), 64, f == 0 ? -1000 : f == 1 ? 40 : 1000);
  // Drops the 12 values that ct put in front, which leaves 3 x 64.
  multi.values.erase(multi.values.begin(), multi.values.begin() + 12);
  for (E_TransferSyntax xfer : {EXS_RLELossless, EXS_JPEGLSLossless}) {
    DcmFileFormat file = fixture::make(multi);
    ASSERT_TRUE(file.getDataset()->chooseRepresentation(xfer, nullptr).good());
    Handle h(fixture::bytes(file, xfer));
    Bitmap b;
    TConvertParams cp{};
    TWindowParams wp{};
    // Starting with the last frame shows that a frame decodes without the ones before it.
    for (int32_t f : {2, 0, 1}) {
      cp.Frame = f;
      ASSERT_EQ(PV_DO2LEAD(h.get(), &b.bmp, &cp, &wp), RL_OK) << xfer << " frame " << f;
      EXPECT_NEAR(b.grey(3, 3), f * 127.5, 1) << xfer << " frame " << f;
    }
  }
  DJLSEncoderRegistration::cleanup();
  DcmRLEEncoderRegistration::cleanup();
}

TEST(Convert, AttachedVoiTableReplacesTheWindow) {
  fixture::Image eight;
  eight.bitsAllocated = 8;
  eight.signedPixels = false;
  eight.rows = 1, eight.columns = 4;
  eight.values = {0, 1, 2, 3};
  Handle h(fixture::bytes(eight));
  uint16_t table[5] = {0, 255, 0, 255, 0};
  TWindowParams wp{};
  // As a window this would be a threshold that shows 2 as white; the table maps 2 to 0, so the
  // black pixel below proves that the table was used.
  wp.Centre = 1, wp.Width = 1;
  wp.HasVoiLut = 1, wp.VoiLutKind = 2, wp.VoiLutCount = 4, wp.VoiLutBits = 8, wp.VoiLutData = table;
  Bitmap b;
  TConvertParams cp{};
  ASSERT_EQ(P_ChangeCW(h.get(), &b.bmp, &cp, &wp), RL_OK);
  EXPECT_EQ(b.grey(0, 0), 0);
  EXPECT_EQ(b.grey(1, 0), 255);
  EXPECT_EQ(b.grey(2, 0), 0);
  EXPECT_EQ(b.grey(3, 0), 255);
}

// The callers' replay rules after a re-conversion: the window change of the
// core, and the window drag of the viewport. Either must keep what the user did.
void coreReplay(Bitmap& b, const TConvertParams& cp, bool inverted) {
  // In this case the caller replays nothing, so the library must have kept the orientation itself
  // and must say so in Kind or Flags.
  if (cp.Kind > 10 && !(cp.Flags & (RL_FLAG_BIT0 | RL_FLAG_BIT8))) {
    if (cp.Kind == 24 || (cp.Flags & RL_FLAG_KEEPS_ORIENTATION)) return;
    ADD_FAILURE() << "the transforms would be replayed a second time";
  } else if (inverted) {
    InvertDisplayBitmap(&b.bmp);
  }
}

void dragReplay(Bitmap& b, const TConvertParams& cp, bool inverted) {
  // The test of coreReplay the other way round: here the caller has to invert, and a picture that
  // is not inverted counts as a failure.
  if (cp.Kind <= 10 || (cp.Flags & (RL_FLAG_BIT0 | RL_FLAG_BIT8))) {
    if (inverted) InvertDisplayBitmap(&b.bmp);
    else ADD_FAILURE() << "the transforms would be replayed a second time";
  } else if (!(cp.Kind == 24 || (cp.Flags & RL_FLAG_KEEPS_ORIENTATION))) {
    ADD_FAILURE() << "the transforms would be replayed a second time";
  }
}

TEST(Convert, RotationAndInversionSurviveEveryWindowChange) {
  Handle h(fixture::bytes(ct(true)));
  Bitmap b;
  TConvertParams cp{};
  TWindowParams wp{};
  ASSERT_EQ(load(h, b, cp, wp), RL_OK);
  // 9000 is a quarter turn: the bitmap of 4 x 3 becomes 3 x 4, and a turn lost or applied twice
  // would show in that size.
  ASSERT_EQ(RotateDisplayBitmap(&b.bmp, 9000, true, 0x010000FE), kBitmapOk);
  ASSERT_EQ(InvertDisplayBitmap(&b.bmp), kBitmapOk);

  // The expected picture: a fresh conversion with the new window, turned and inverted.
  Bitmap expected;
  TConvertParams ecp{};
  TWindowParams ewp{};
  ewp.Centre = 1000, ewp.Width = 2000;
  ASSERT_EQ(P_ChangeCW(h.get(), &expected.bmp, &ecp, &ewp), RL_OK);
  RotateDisplayBitmap(&expected.bmp, 9000, true, 0);
  InvertDisplayBitmap(&expected.bmp);

  // Round 0 follows the core's rules and round 1 the drag's. The second round starts from the
  // bitmap that the first one converted, so changes that add up over several conversions show as
  // well.
  for (int round = 0; round < 2; ++round) {
    wp.Centre = 1000, wp.Width = 2000;
    if (round == 1) b.bmp.WindowCentre = b.bmp.WindowWidth = 0;  // the drag clears these
    ASSERT_EQ(P_ChangeCW(h.get(), &b.bmp, &cp, &wp), RL_OK);
    if (round == 0) coreReplay(b, cp, true);
    else dragReplay(b, cp, true);
    ASSERT_EQ(b.bmp.Width, 3);
    ASSERT_EQ(b.bmp.Height, 4);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(b.grey(x, y), expected.grey(x, y)) << round << " " << x << "," << y;
  }
}

TEST(Convert, LaterFramesFollowTheFirstFramesOrientation) {
  fixture::Image multi = ct(true);
  multi.rows = 1, multi.columns = 2;
  multi.frames = 2;
  multi.values = {-1000, 1000, -1000, 1000};
  Handle h(fixture::bytes(multi));
  Bitmap frames[2];
  TConvertParams cp{};
  TWindowParams wp{};
  for (int32_t f = 0; f < 2; ++f) ASSERT_EQ(load(h, frames[f], cp, wp, f), RL_OK);
  MirrorDisplayBitmap(&frames[0].bmp);  // the viewer changes frame 0 only
  // Frame 0 goes first: its bitmap is the one that carries the mirroring, which frame 1 then takes
  // over through the shared handle.
  for (int32_t f = 0; f < 2; ++f) {
    cp.Frame = f;
    ASSERT_EQ(P_ChangeCW(h.get(), &frames[f].bmp, &cp, &wp), RL_OK);
  }
  EXPECT_EQ(frames[1].grey(0, 0), 255);
  EXPECT_EQ(frames[1].grey(1, 0), 0);
  EXPECT_EQ(frames[1].bmp.Mirrored, 1);
}

TEST(Convert, ManyDatasetsStayConvertible) {
  // More datasets than hold their pixels at once: each converts again correctly.
  std::vector<std::unique_ptr<Handle>> handles;
  for (int i = 0; i < 6; ++i) {
    fixture::Image image = ct(true);
    // The first pixels run from -2000 to 1500 in steps of 700, so the datasets can be told apart.
    image.values[0] = -2000 + 700 * i;
    handles.push_back(std::make_unique<Handle>(fixture::bytes(image)));
  }
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < 6; ++i) {
      Bitmap b;
      TConvertParams cp{};
      TWindowParams wp{};
      // For i = 3 the pixel is 100 and the threshold 101, so it is black; the first pixel of a
      // later dataset, 800 or more, would be white.
      wp.Centre = -2000 + 700 * i + 1, wp.Width = 1;  // just above the first pixel
      ASSERT_EQ(P_ChangeCW(handles[i]->get(), &b.bmp, &cp, &wp), RL_OK);
      EXPECT_EQ(b.grey(0, 0), 0) << i;
      THeaderInfo info{};
      ASSERT_EQ(P_GetDOHeaderInfoEx(handles[i]->get(), &info, 0), RL_OK);
      EXPECT_EQ(info.Columns, 4);
    }
}

TEST(Convert, NewBytesInTheHandleAreParsedAnew) {
  std::vector<uint8_t> first = fixture::bytes(ct(true));
  fixture::Image other = ct(true);
  other.columns = 2;
  other.rows = 2;
  std::vector<uint8_t> second = fixture::bytes(other);
  TDatasetHandle handle{first.data(), first.size(), nullptr};
  THeaderInfo info{};
  ASSERT_EQ(P_GetDOHeaderInfoEx(&handle, &info, 0), RL_OK);
  EXPECT_EQ(info.Columns, 4);
  // Only Bytes and Size change and Parse is left alone, so the library itself has to notice that
  // its parse is out of date.
  handle.Bytes = second.data();
  handle.Size = second.size();
  ASSERT_EQ(P_GetDOHeaderInfoEx(&handle, &info, 0), RL_OK);
  EXPECT_EQ(info.Columns, 2);
  P_FreeOffisDataset(&handle);
  EXPECT_EQ(handle.Parse, nullptr);
}

TEST(Convert, TruncatedAndForeignFiles) {
  fixture::Image big = ct(true);
  big.rows = big.columns = 64;
  big.values.assign(64 * 64, 500);
  const std::vector<uint8_t> whole = fixture::bytes(big);

  // Cut inside the pixel data: the header stays readable, the frame shows what exists.
  Handle cut(std::vector<uint8_t>(whole.begin(), whole.end() - 3001));
  // Of the 8192 pixel bytes 3001 are gone and 5191 are left, so the last sample is cut in half.
  THeaderInfo info{};
  ASSERT_EQ(P_GetDOHeaderInfoEx(cut.get(), &info, 0), RL_OK);
  EXPECT_STREQ(info.PatientID, "P1");
  Bitmap b;
  TConvertParams cp{};
  TWindowParams wp{};
  const int16_t rc = PV_DO2LEAD(cut.get(), &b.bmp, &cp, &wp);
  // Either answer is allowed for a cut this deep, but the warning has to come with a bitmap.
  EXPECT_TRUE(rc == RL_WARN_INCOMPLETE || rc == RL_ERR_NO_PIXELS) << rc;
  if (rc == RL_WARN_INCOMPLETE) {
    EXPECT_TRUE(b.bmp.Flags & DISPLAY_BITMAP_ALLOCATED);
  }

  // A few bytes missing: already the first conversion shows what exists
  // (it used to fail once and succeed on the next call).
  Handle shortCut(std::vector<uint8_t>(whole.begin(), whole.end() - 11));
  Bitmap partial;
  TConvertParams cps{};
  TWindowParams wps{};
  EXPECT_EQ(PV_DO2LEAD(shortCut.get(), &partial.bmp, &cps, &wps), RL_WARN_INCOMPLETE);
  EXPECT_TRUE(partial.bmp.Flags & DISPLAY_BITMAP_ALLOCATED);

  // The first bytes only, as the unwrapping step reads them.
  Handle head(std::vector<uint8_t>(whole.begin(), whole.begin() + 400));
  char sop[260] = {};
  EXPECT_GT(P_GetDOString(head.get(), 0x0008, 0x0016, sop, 260), 0);
  EXPECT_STREQ(sop, "1.2.840.10008.5.1.4.1.1.7");
  Bitmap none;
  // The 400 bytes end before the pixel data, so the conversion fails and must not leave a bitmap
  // behind.
  EXPECT_LT(PV_DO2LEAD(head.get(), &none.bmp, &cp, &wp), 0);
  EXPECT_FALSE(none.bmp.Flags & DISPLAY_BITMAP_ALLOCATED);

  Handle text(std::vector<uint8_t>(1000, 'a'));
  EXPECT_EQ(PV_DO2LEAD(text.get(), &none.bmp, &cp, &wp), RL_ERR_NOT_DICOM);
  EXPECT_LT(P_GetDOString(text.get(), 0x0008, 0x0016, sop, 260), 0);
}

}  // namespace
