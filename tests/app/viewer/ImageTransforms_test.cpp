// Flipping, mirroring, turning and inverting images: the record against the
// pixel operations, and a marked corner on screen where the coordinates say.
#include "ViewportTestSupport.h"

#include "ImageTransforms.h"
#include "TScrollBar.h"

#include <cstring>
#include <ostream>

namespace {

// ---- the record and its decodings ---------------------------------------------

std::vector<int16_t> Entries(const int16_t* h) { return std::vector<int16_t>(h, h + 8); }

TEST(TransformRecord, NetTransformsOfTheListedStates) {
  // The net form has three entries: flip, mirror, and a turn in degrees to be made after them. A
  // flip followed by a right turn therefore reads as a mirror followed by a left turn, {0, 1,
  // -90}, and a half turn as flip plus mirror with no angle. HasQuarterTurn must be true just
  // where the angle is not 0.
  struct Case {
    std::vector<TImageTransform> ops;
    std::vector<int16_t> net;
    bool turned;
  };
  for (const Case& c : {Case{{}, {0, 0, 0}, false}, Case{{itFlip}, {1, 0, 0}, false},
                        Case{{itMirror}, {0, 1, 0}, false}, Case{{itFlip, itRotateRight}, {0, 1, -90}, true},
                        Case{{itRotateRight}, {0, 0, 90}, true}, Case{{itRotateLeft}, {0, 0, -90}, true},
                        Case{{itRotateRight, itRotateRight}, {1, 1, 0}, false},
                        Case{{itMirror, itRotateRight}, {0, 1, 90}, true}}) {
    int16_t h[8], net[3];
    ResetTransformHistory(h);
    for (TImageTransform op : c.ops) PermuteTransformHistory(h, op);
    NetTransformOf(h, net);
    EXPECT_EQ(std::vector<int16_t>(net, net + 3), c.net) << c.ops.size();
    EXPECT_EQ(HasQuarterTurn(h), c.turned) << c.ops.size();
  }
}

// A 6 x 4 8-bit bitmap whose every pixel differs.
struct Pixels {
  // A pixel holds 10 * y + x, so its value tells where it came from: 23 started in row 2, column
  // 3. Equal rows after two different paths thus mean that every pixel took the same way.
  Pixels() {
    InitDisplayBitmap(&bitmap, 6, 4, 8);
    AllocateDisplayBitmap(&bitmap);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 6; ++x) bitmap.Data[y * bitmap.BytesPerLine + x] = static_cast<uint8_t>(10 * y + x);
  }
  // Frees what the constructor allocated, so each object must remain the sole owner of its bitmap
  // and not be copied.
  ~Pixels() { FreeDisplayBitmap(&bitmap); }
  // Collects the visible pixels alone. Lines can be longer than the width, and the bytes after the
  // last pixel say nothing about the image.
  std::vector<uint8_t> Rows() const {
    std::vector<uint8_t> rows;
    for (int32_t y = 0; y < bitmap.Height; ++y)
      for (int32_t x = 0; x < bitmap.Width; ++x) rows.push_back(bitmap.Data[y * bitmap.BytesPerLine + x]);
    return rows;
  }
  TDisplayBitmap bitmap{};
};

struct Sequence {
  const char* name;
  std::vector<TImageTransform> ops;
};
void PrintTo(const Sequence& s, std::ostream* os) { *os << s.name; }

class NetTransform : public testing::TestWithParam<Sequence> {};

// The net transform applied to the untouched pixels (flip and mirror, then the
// turn) gives the pixels the operations left.
TEST_P(NetTransform, DescribesWhatTheOperationsDidToThePixels) {
  Pixels done, expected;
  int16_t h[8], net[3];
  ResetTransformHistory(h);
  for (TImageTransform op : GetParam().ops) {
    PermuteTransformHistory(h, op);
    switch (op) {
      case itFlip: FlipDisplayBitmap(&done.bitmap); break;
      case itMirror: MirrorDisplayBitmap(&done.bitmap); break;
      // Angles are in hundredths of a degree, clockwise: 9000 is a right turn, and 27000, three
      // quarters round, is a left one.
      case itRotateRight: RotateDisplayBitmap(&done.bitmap, 9000, true, 0); break;
      case itRotateLeft: RotateDisplayBitmap(&done.bitmap, 27000, true, 0); break;
    }
  }
  NetTransformOf(h, net);
  if (net[0]) FlipDisplayBitmap(&expected.bitmap);
  if (net[1]) MirrorDisplayBitmap(&expected.bitmap);
  // The record gives -90 for a left turn, which becomes -9000 here and must act like the 27000
  // used above.
  if (net[2]) RotateDisplayBitmap(&expected.bitmap, net[2] * 100, true, 0);
  // Rows returns one flat list, and 6 x 4 and 4 x 6 both give 24 values, so the width has to be
  // compared separately.
  EXPECT_EQ(done.bitmap.Width, expected.bitmap.Width);
  EXPECT_EQ(done.Rows(), expected.Rows());
}

// In the last sequence, right, flip and left together amount to a mirror. The mirror after them
// cancels it, and one left turn remains, {0, 0, -90}.
INSTANTIATE_TEST_SUITE_P(
    Table, NetTransform,
    testing::Values(Sequence{"nothing", {}}, Sequence{"flip", {itFlip}}, Sequence{"mirror", {itMirror}},
                    Sequence{"right", {itRotateRight}}, Sequence{"left", {itRotateLeft}},
                    Sequence{"half", {itRotateLeft, itRotateLeft}}, Sequence{"flip_right", {itFlip, itRotateRight}},
                    Sequence{"mirror_right", {itMirror, itRotateRight}},
                    Sequence{"right_flip_left_mirror", {itRotateRight, itFlip, itRotateLeft, itMirror, itRotateLeft}}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- images of the store, on screen ------------------------------------------

// A 64 x 32 CT of two frames, each bright (1000) in its top left 8 x 8 corner
// and dark (0) elsewhere, shown with a window that makes them white and black.
dicomfiles::Image MarkedImage(const std::string& uid = "1.2.826.0.1.3680043.9.7433.9.1") {
  dicomfiles::Image image;
  image.rows = 32;
  image.columns = 64;
  image.frames = 2;
  // Passed in so that the two images of a series carry different identifiers.
  image.sopUid = uid;
  image.signedPixels = false;
  image.centre = "500";
  image.width = "1000";
  image.pixels.assign(size_t{32} * 64, 0);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) image.pixels[static_cast<size_t>(y * 64 + x)] = 1000;
  return image;
}

class TransformsTest : public ViewportTest {
protected:
  void SetUp() override {
    ViewportTest::SetUp();
    // The series goes into slot 0 before the viewport is made. Its images count from 1, so they
    // are Record(0, 1) and Record(0, 2), while frames count from 0.
    LoadSeries(0, {MarkedImage(), MarkedImage("1.2.826.0.1.3680043.9.7433.9.2")});
    v = MakeViewport(302, 302, 1, 0);
    v->UpdateScrollBar();
    v->RedrawViewport();
  }
  // The grey on screen at an image point (hundredths) of frame f of image 1.
  int Grey(int32_t frame, int32_t x, int32_t y) {
    // The frame has to be chosen and drawn before the panel is read. x and y are copies that
    // ToScreen overwrites with panel pixels. The record keeps the chosen frame afterwards.
    Record(0, 1).CurrentFrame = frame;
    v->RedrawViewport();
    // Takes the panel's height before its width, the reverse of MakeImageView.
    v->ComputeFitRect(0, 1, v->ImagePanel(1)->Height(), v->ImagePanel(1)->Width());
    MakeImageView(Record(0, 1), *form->Store.HeaderInfos(0, 1), v->ImagePanel(1)->Width(), v->ImagePanel(1)->Height())
        .ToScreen(x, y);
    return qRed(PanelImage(v, 1).pixel(x, y));
  }
  TFORM_MAIN* v = nullptr;
};

class MarkedCorner : public TransformsTest, public testing::WithParamInterface<Sequence> {};

TEST_P(MarkedCorner, LiesWhereTheCoordinatesPutItInEveryFrame) {
  for (TImageTransform op : GetParam().ops) {
    switch (op) {
      // This button is the counterpart of itFlip, which turns the image upside down: its top-left
      // pixel goes to the bottom left. The next one exchanges left and right.
      case itFlip: v->MainButFlipHorClick(nullptr); break;
      case itMirror: v->MainButFlipHVerClick(nullptr); break;
      case itRotateRight: v->MainButRotRClick(nullptr); break;
      case itRotateLeft: v->MainButRotLClick(nullptr); break;
    }
  }
  const TFrameBitmaps* frames = form->Store.FrameBitmaps(0, 1);
  const TConvertParams* convert = form->Store.ConvertParams(0, 1);
  // The parameters for converting pixels and the bitmaps already converted must agree on the
  // orientation, and so must the frames among themselves.
  EXPECT_EQ(convert->Rotation, frames->Frame(0)->Rotation);
  EXPECT_EQ(convert->Mirrored, frames->Frame(0)->Mirrored);
  for (int32_t frame = 0; frame < 2; ++frame) {
    EXPECT_EQ(frames->Frame(frame)->Rotation, frames->Frame(0)->Rotation);
    // The points belong to the stored image and stay the same for every sequence: (400, 400) is
    // pixel 4, 4 in the middle of the 8 x 8 mark. Pixels 60, 28 and 4, 28 lie near two other
    // corners, so a mark shown in the wrong place fails at least one check.
    EXPECT_GT(Grey(frame, 400, 400), 200) << "frame " << frame;   // inside the mark
    EXPECT_LT(Grey(frame, 6000, 2800), 50) << "frame " << frame;  // the far corner
    EXPECT_LT(Grey(frame, 400, 2800), 50) << "frame " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, MarkedCorner,
                         testing::Values(Sequence{"flip", {itFlip}}, Sequence{"mirror", {itMirror}},
                                         Sequence{"right", {itRotateRight}}, Sequence{"left", {itRotateLeft}},
                                         Sequence{"flip_right", {itFlip, itRotateRight}},
                                         Sequence{"mirror_left_flip", {itMirror, itRotateLeft, itFlip}}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(TransformsTest, ATurnExchangesTheHeaderOncePerClickOfEveryTreatedImage) {
  // The buttons treat images that are selected or active, so both marks must be cleared to keep
  // image 2 out.
  Record(0, 2).Selected = 0;
  Record(0, 2).Active = 0;
  v->MainButRotRClick(nullptr);
  EXPECT_EQ(form->Store.HeaderInfos(0, 1)->Columns, 32);
  EXPECT_EQ(form->Store.HeaderInfos(0, 1)->Rows, 64);
  EXPECT_EQ(form->Store.HeaderInfos(0, 2)->Columns, 64);  // neither selected nor active
  EXPECT_EQ(Entries(Record(0, 2).TransformHistory), (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  // The left turn undoes the right one in the header as well as in the record, which returns to
  // its fresh order.
  v->MainButRotLClick(nullptr);
  EXPECT_EQ(form->Store.HeaderInfos(0, 1)->Columns, 64);
  EXPECT_EQ(Entries(Record(0, 1).TransformHistory), (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  // Slot 199 holds another series' scouts: the buttons leave it alone.
  v->FSeriesSlot = kEmptySlot;
  v->MainButRotRClick(nullptr);
  v->FSeriesSlot = 0;
  // Still 64: a turn that reached image 1 would have left 32.
  EXPECT_EQ(form->Store.HeaderInfos(0, 1)->Columns, 64);
}

TEST_F(TransformsTest, InvertingTwiceGivesThePixelsBackAndAnyOtherMarkBecomesOne) {
  const TDisplayBitmap* frame = form->Store.FrameBitmaps(0, 1)->Frame(1);
  // A copy, because the inversion changes the pixels that frame points to. It is taken of frame 1
  // while frame 0 is on screen, so the frame not shown is checked too.
  const std::vector<uint8_t> before(frame->Data, frame->Data + frame->BytesPerLine * frame->Height);
  EXPECT_LT(Grey(0, 6000, 2800), 50);
  v->MainButInvertClick(nullptr);
  EXPECT_EQ(Record(0, 1).Inverted, 1);
  EXPECT_GT(Grey(0, 6000, 2800), 200);
  EXPECT_GT(Grey(1, 6000, 2800), 200);  // every frame
  EXPECT_EQ(form->Store.ConvertParams(0, 1)->Inverted, 1);
  v->MainButInvertClick(nullptr);
  EXPECT_EQ(Record(0, 1).Inverted, 0);
  EXPECT_EQ(std::vector<uint8_t>(frame->Data, frame->Data + frame->BytesPerLine * frame->Height), before);
  // The click turns 1 into 0, and both 0 and 2 into 1. A plain logical not would make 0 of the 2.
  Record(0, 1).Inverted = 2;
  v->MainButInvertClick(nullptr);
  EXPECT_EQ(Record(0, 1).Inverted, 1);
}

TEST_F(TransformsTest, BitmapGeometryExchangesOnlyForALibraryThatNeedsIt) {
  TDisplayBitmap* frame = form->Store.FrameBitmaps(0, 1)->Frame(0);
  TConvertParams* convert = form->Store.ConvertParams(0, 1);
  // Changes the record alone. The bitmap remains 64 x 32, so the two disagree until
  // FitBitmapGeometry exchanges the sides.
  PermuteTransformHistory(Record(0, 1).TransformHistory, itRotateRight);
  // Our library keeps the orientation itself (flag bit 2): nothing to prepare.
  ASSERT_TRUE(convert->Flags & RL_FLAG_KEEPS_ORIENTATION);
  v->FitBitmapGeometry(0, 1, 0);
  EXPECT_EQ(frame->Width, 64);
  // Now stands for a library that does not keep the orientation. The kind must be grey as well,
  // since colour images are left alone even without the flag.
  convert->Flags &= ~RL_FLAG_KEEPS_ORIENTATION;
  convert->Kind = RL_KIND_GREY;
  const int32_t bytes = frame->BytesPerLine * frame->Height;
  v->FitBitmapGeometry(0, 1, 0);
  EXPECT_EQ(frame->Width, 32);
  EXPECT_EQ(frame->Height, 64);
  // Lines must fill whole groups of 4 bytes, and the exchanged shape may not need more bytes than
  // the bitmap had before.
  EXPECT_EQ(frame->BytesPerLine % 4, 0);
  EXPECT_LE(frame->BytesPerLine * frame->Height, bytes);
  // A colour image needs nothing either.
  convert->Kind = RL_KIND_COLOUR;
  v->FitBitmapGeometry(0, 1, 0);
  EXPECT_EQ(frame->Width, 32);
  v->MainButHelpClick(nullptr);  // no help program beside the tests: nothing happens
}

}  // namespace
