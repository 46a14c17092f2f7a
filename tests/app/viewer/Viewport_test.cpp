// The viewport window on Qt's offscreen platform: its grid, its painting and
// what a render tells the rest of the viewer, checked as pixels where a person
// would see them.
#include "ViewportTestSupport.h"

#include "DisplayTarget.h"
#include "TListView.h"
#include "TCanvas.h"
#include "TPanel.h"
#include "TScrollBar.h"
#include "TTimer.h"
#include "ThemeColors.h"
#include "WinApi.h"

#include <unistd.h>

namespace {

// Most tests load small generated CT series into slots of the store, make a viewport on a slot and
// call RedrawViewport. A render reads the image record, paints the panel's bitmap, writes results
// such as the fit and the corrected pan back to the record and then calls the main window. The
// tests therefore look at three things: pixels, records and the list of recorded calls. Images and
// panels are numbered from 1, and slot 199 is used where a viewport without images is wanted.
// Globals such as SmoothOn steer the painting; the fixture restores some of them, the tests the
// others.
constexpr QRgb kWhitePixel = qRgb(255, 255, 255);

// ---- construction and showing ----------------------------------------------

TEST_F(ViewportTest, ConstructorSetsTheStartValuesAndTheNormalTool) {
  // Starts from another tool, so that tlNormal further down can only come from the constructor.
  CurrentTool = tlPan;
  TFORM_MAIN v(nullptr, 1, 1, 10, 20, 300, 200);
  EXPECT_EQ(v.FLayout, 1);
  EXPECT_EQ(v.FSeriesSlot, 0);
  EXPECT_EQ(v.FScoutLinks[0], -1);
  EXPECT_EQ(v.FScoutLinks[127], -1);
  EXPECT_TRUE(v.FShowButtons && v.FScoutInImage && v.FFullRedraw && v.FStandardPalette && v.FPanClamped);
  EXPECT_FALSE(v.FShowHistogram || v.FShowMark || v.FActive || v.FShown);
  EXPECT_EQ(v.FMarkPos, 100);
  EXPECT_EQ(v.FMarkWidth, 10);
  EXPECT_EQ(v.FCustomPalColors[1], 0xCDEBFFu);
  EXPECT_EQ(v.FCineDelay, 100);
  EXPECT_EQ(v.FDragStartX, -1);
  EXPECT_EQ(v.ScoutRedrawTimer->Interval(), 200u);
  // The order is left, top, width, height as passed in. The constructor only keeps them; FormShow
  // applies them later.
  EXPECT_EQ((std::array<int32_t, 4>{10, 20, 300, 200}), v.FPlacement);
  EXPECT_EQ(CurrentTool, tlNormal);
  for (TCursor c = 20; c <= 31; ++c) EXPECT_NE(Screen->Cursors(c), nullptr) << c;
  EXPECT_EQ(v.ImagePanel(7)->Cursor(), 22);
  EXPECT_TRUE(Application->OnShowHint);
  {
    // The application has a single hint handler. Once this short-lived viewport is gone the
    // handler is empty, although v still exists.
    TFORM_MAIN second(nullptr, 1, 1, 0, 0, 100, 100);
  }
  // The hint handler never outlives its viewport.
  EXPECT_FALSE(Application->OnShowHint);
}

TEST_F(ViewportTest, SetToolGivesThePanelsTheToolsCursor) {
  TFORM_MAIN* v = MakeViewport(200, 200, 1, 199);
  v->SetTool(tlDistance);
  EXPECT_EQ(CurrentTool, tlDistance);
  // Layout 1 shows one panel, yet the hidden panel 20 gets the cursor too, so a later change of
  // layout does not uncover a panel with an old one.
  EXPECT_EQ(v->ImagePanel(20)->Cursor(), 30);
  v->SetTool(tlSelectAnnotation);
  EXPECT_EQ(v->ImagePanel(1)->Cursor(), crCross);
  // -1 on one panel hides the cursor there and keeps the tool.
  v->SetTool(-1, v->ImagePanel(2));
  EXPECT_EQ(CurrentTool, tlSelectAnnotation);
  EXPECT_EQ(v->ImagePanel(2)->Cursor(), crNone);
  EXPECT_EQ(v->ImagePanel(1)->Cursor(), crCross);
  // A number that names no tool is stored but changes no cursor.
  v->SetTool(20);
  EXPECT_EQ(CurrentTool, 20);
  EXPECT_EQ(v->ImagePanel(1)->Cursor(), crCross);
  v->SetTool(tlNormal);
}

TEST_F(ViewportTest, FirstShowIsOnePixelThenThePlacement) {
  TFORM_MAIN v(nullptr, 1, 1, 30, 40, 604, 404);
  v.FLayout = 5;
  v.Show();
  EXPECT_TRUE(v.FShown);
  // Show alone leaves the window at one pixel. The bounds given to the constructor take effect
  // only in FormShow, so the two calls must come in this order.
  EXPECT_EQ(v.BoundsRect(), Bounds(0, 0, 1, 1));
  EXPECT_EQ(v.PAN_IMG_BACK->Parent(), &v);
  EXPECT_EQ(v.PAN_TOOLBAR->Height(), 0);
  v.FormShow(&v);
  EXPECT_EQ(v.BoundsRect(), Bounds(30, 40, 604, 404));
  EXPECT_EQ(v.PAN_IMG_BACK->BoundsRect(), Bounds(0, 0, 604, 404));
  EXPECT_TRUE(v.ImagePanel(4)->Visible());
  EXPECT_FALSE(v.ImagePanel(5)->Visible());
  // Layout 5 is a grid of 2 x 2. A cell is 604 / 2 = 302 by 404 / 2 = 202, and the panel leaves
  // one pixel free on each side, so it is 300 x 200 and the fourth starts at (302 + 1, 202 + 1).
  // TRect takes right and bottom, not width and height.
  EXPECT_EQ(v.ImagePanel(4)->BoundsRect(), TRect(303, 203, 603, 403));
  EXPECT_EQ(v.ImagePanel(4)->Picture()->Bitmap()->Width(), 300);
  EXPECT_EQ(v.ImagePanel(4)->Picture()->Bitmap()->PixelFormat(), pf32bit);
}

TEST_F(ViewportTest, BareFormReadsItsSettingsOnEveryShowAndStaysUnplaced) {
  // Without placement arguments the form has layout 0, which shows no panel, and Show leaves its
  // bounds alone. Its settings are looked up below the fixture's temporary folder.
  TFORM_MAIN v(nullptr);
  EXPECT_FALSE(v.FPlaced);
  EXPECT_EQ(v.FLayout, 0);
  v.SetBounds(5, 5, 200, 100);
  v.Show();
  EXPECT_FALSE(v.FShown);
  EXPECT_EQ(v.BoundsRect(), Bounds(5, 5, 200, 100));
  // The outline control is parked two pixels beyond the width of 200, outside the visible area.
  EXPECT_EQ(v.FocusOutline->Left(), 202);
  for (int32_t n = 1; n <= kImagePanels; ++n) EXPECT_FALSE(v.ImagePanel(n)->Visible());
}

// ---- the grid ------------------------------------------------------------------

TEST_F(ViewportTest, LayoutNineShowsTwentyPanelsAndACodeOutsideTheTableNone) {
  TFORM_MAIN* v = MakeViewport(500, 400, 9, 199);
  EXPECT_EQ(v->GridRows(), 4);
  EXPECT_EQ(v->GridColumns(), 5);
  for (int32_t n = 1; n <= kImagePanels; ++n) EXPECT_TRUE(v->ImagePanel(n)->Visible()) << n;
  // Cells are 500 / 5 = 100 by 400 / 4 = 100. Panel 20 is in row 4, column 5, so it starts at 4 *
  // 100 + 1 = 401 and 3 * 100 + 1 = 301 and is two pixels smaller than its cell.
  EXPECT_EQ(v->ImagePanel(20)->BoundsRect(), Bounds(401, 301, 98, 98));
  v->ArrangeImagePanels(4);
  for (int32_t n = 1; n <= kImagePanels; ++n) EXPECT_FALSE(v->ImagePanel(n)->Visible()) << n;
  v->UpdateScrollBar();
  EXPECT_EQ(v->ScrollBar1->Max(), 0);
  v->RedrawViewport();  // nothing to paint, nothing divides by 0
  // The lookup goes by control and not by visibility, so hidden panel 13 is still found. The
  // background panel is no image panel and falls back to 1.
  EXPECT_EQ(v->PanelSlotOfControl(v->ImagePanel(13)), 13);
  EXPECT_EQ(v->PanelSlotOfControl(v->PAN_IMG_BACK), 1);
}

TEST_F(ViewportTest, SevenImagesInFourPanelsScrollTwoRows) {
  std::vector<dicomfiles::Image> images;
  for (int k = 0; k < 7; ++k) images.push_back(GreyCt(64));
  LoadSeries(0, images);
  TFORM_MAIN* v = MakeViewport(204, 204, 5, 0);
  v->UpdateScrollBar();
  // Seven images in two columns need four rows and two are in view, so two steps remain. The bar
  // counts rows, not images.
  EXPECT_EQ(v->ScrollBar1->Max(), 2);
  EXPECT_TRUE(v->ScrollBar1->Enabled());
  // The bar holds the scroll position without being seen; code that moves through the series sets
  // its position.
  EXPECT_FALSE(v->ScrollBar1->Visible());
  // Two rows of two are skipped, so the first panel shows image 2 * 2 + 1 = 5. Images 5 to 7 fill
  // three panels, and the fourth must be black and not keep an earlier picture.
  v->ScrollBar1->SetPosition(2);
  EXPECT_TRUE(v->ShowsImage(0, 5));
  EXPECT_TRUE(v->ShowsImage(0, 7));
  EXPECT_FALSE(v->ShowsImage(0, 4));
  v->RedrawViewport();
  for (int32_t n = 1; n <= 3; ++n) EXPECT_TRUE(IsGrey(PanelImage(v, n).pixel(50, 50))) << n;
  EXPECT_TRUE(IsBlack(PanelImage(v, 4).pixel(50, 50)));
  // The fit of every image, over the first panel's size.
  Record(0, 2).FitPercent = 0;
  v->FitAllImages();
  // The exact value is 143.75; the fit is cut, not rounded, so the image cannot outgrow the panel.
  EXPECT_EQ(Record(0, 2).FitPercent, 143);  // (96 - 4) / 64

  // Four images fit: no scrolling.
  LoadSeries(2, {GreyCt(64), GreyCt(64), GreyCt(64), GreyCt(64)});
  v->FSeriesSlot = 2;
  v->UpdateScrollBar();
  EXPECT_EQ(v->ScrollBar1->Max(), 0);
  EXPECT_FALSE(v->ScrollBar1->Enabled());
}

// ---- painting ------------------------------------------------------------------

TEST_F(ViewportTest, CtOf512InLayoutFiveFitsWithBlackMarginsAndActiveFrames) {
  LoadSeries(0, {GreyCt(512), GreyCt(512), GreyCt(512), GreyCt(512)});
  TFORM_MAIN* v = MakeViewport(604, 404, 5, 0);
  v->RedrawViewport();
  // The height of 200 is the tighter side: (196 - 4) / 512 is 37.5 %, cut to 37.
  EXPECT_EQ(Record(0, 1).FitPercent, 37);
  // Grab takes the whole window, so a panel's offset, 1 for the first and 303 or 203 for the
  // fourth, is added to each point. PanelImage, used elsewhere, counts from the panel's own
  // corner.
  const QImage shot = Grab(v);
  // Panel 1 sits at (1, 1), 300 x 200; the image at (54, 4)-(246, 196) in it.
  for (const QPoint& p : {QPoint(1 + 60, 1 + 10), QPoint(1 + 150, 1 + 100), QPoint(1 + 240, 1 + 190)})
    EXPECT_TRUE(IsGrey(shot.pixel(p))) << p.x() << "," << p.y();
  for (const QPoint& p : {QPoint(1 + 20, 1 + 100), QPoint(1 + 280, 1 + 100), QPoint(303 + 20, 203 + 100)})
    EXPECT_TRUE(IsBlack(shot.pixel(p))) << p.x() << "," << p.y();
  EXPECT_TRUE(IsGrey(shot.pixel(303 + 150, 203 + 100)));

  // The active viewport frames its active image dotted in colTmpRahmen.
  v->FActive = 1;
  // The coloured frame needs both marks, an active viewport and an active image, and they are set
  // by hand here.
  Record(0, 1).Active = 1;
  v->DrawPanelFrames();
  const QImage framed = Grab(v);
  const QRgb frameColour = qRgb(GetRValue(colTmpRahmen), GetGValue(colTmpRahmen), GetBValue(colTmpRahmen));
  int dots = 0, blacks = 0;
  for (int y = 10; y < 190; ++y) {
    dots += framed.pixel(1 + 1, 1 + y) == frameColour;
    blacks += IsBlack(framed.pixel(1 + 1, 1 + y));
  }
  // Of the 180 rows looked at, a solid coloured line would leave no black and a missing one no
  // colour. More than 40 of each is met only by a broken line.
  EXPECT_GT(dots, 40);
  EXPECT_GT(blacks, 40);  // dotted over the black outline
  EXPECT_TRUE(IsBlack(framed.pixel(1 + 0, 1 + 100)));
  // Panel 2 shows a selected image that is not active: black frame.
  EXPECT_TRUE(IsBlack(framed.pixel(303 + 1, 1 + 100)));
}

TEST_F(ViewportTest, FormPaintFromTheSystemDrawsNothing) {
  LoadSeries(0, {GreyCt(64)});
  TFORM_MAIN* v = MakeViewport(200, 200, 1, 0);
  v->FormPaint(v);
  // With the form itself as sender the call must not paint, so the panel is still as black as when
  // it was made. A null sender, as below, asks for a real paint.
  EXPECT_TRUE(IsBlack(PanelImage(v, 1).pixel(100, 100)));
  v->FormPaint(nullptr);
  EXPECT_TRUE(IsGrey(PanelImage(v, 1).pixel(100, 100)));
}

TEST_F(ViewportTest, MissingFileShowsRedGradientAndText) {
  LoadSeries(0, {GreyCt(64)});
  const std::string path = PathOf(0, 1);
  // Both marks are cleared first, since otherwise the checks at the end could not tell a selection
  // left alone from one set by the failed reload.
  Record(0, 1).Selected = 0;
  Record(0, 1).Active = 0;
  // While the file's bytes are in memory the render has no need of the disk. Releasing them and
  // then deleting the file makes the reload fail.
  form->Store.ReleaseFileMemory(0, 1);
  ASSERT_EQ(unlink(path.c_str()), 0);
  TFORM_MAIN* v = MakeViewport(302, 202, 1, 0);
  // A finished render of a blend source records "blend", as other tests here show. With the mark
  // set, an empty call list proves that the failed one skipped its follow-ups.
  v->FBlendSource = 1;
  v->RedrawViewport();
  const QImage panel = PanelImage(v, 1);
  // The first band of 256 over 100 rows is empty: the top row is the second.
  EXPECT_EQ(panel.pixel(10, 0), qRgb(254, 0, 0));
  EXPECT_EQ(panel.pixel(290, 0), qRgb(254, 0, 0));
  // The red falls by 256 / 100 = 2.56 levels a row, so it has nearly run out in the row above the
  // middle.
  EXPECT_LT(qRed(panel.pixel(10, panel.height() / 2 - 1)), 8);
  int white = 0;
  for (int y = 80; y < 120; ++y)
    for (int x = 60; x < 240; ++x) white += panel.pixel(x, y) == kWhitePixel;
  EXPECT_GT(white, 30);
  // A failed reload leaves the selection alone, and nothing follows the render.
  EXPECT_FALSE(Record(0, 1).Selected);
  EXPECT_FALSE(Record(0, 1).Active);
  EXPECT_TRUE(form->calls.empty());
}

TEST_F(ViewportTest, ReleasedFileIsReloadedAndItsImageSelected) {
  LoadSeries(0, {GreyCt(64)});
  Record(0, 1).Selected = 0;
  // Only the memory is released; the file stays on disk, so this reload succeeds, unlike the one
  // in the test before.
  form->Store.ReleaseFileMemory(0, 1);
  TFORM_MAIN* v = MakeViewport(200, 200, 1, 0);
  v->RedrawViewport();
  EXPECT_NE(form->Store.FileMemory(0, 1), nullptr);
  EXPECT_TRUE(Record(0, 1).Selected);
  EXPECT_TRUE(Record(0, 1).Active);
  // A successful reload first has the old selection cleared through the coordinator and then marks
  // its own image. The recorder clears nothing itself, so the marks checked above come from the
  // viewport.
  EXPECT_EQ(form->calls, std::vector<std::string>{"clear selection"});
  EXPECT_TRUE(IsGrey(PanelImage(v, 1).pixel(100, 100)));
}

TEST_F(ViewportTest, CustomPaletteColoursTheImage) {
  LoadSeries(0, {GreyCt(64)});
  TFORM_MAIN* v = MakeViewport(300, 300, 1, 0);
  v->FStandardPalette = 0;
  // These are Windows colour values with blue in the high byte, so 0xFF0000 is blue and the last
  // entry, 0x0000FF, is red.
  v->FCustomPalColors = {0xFF0000, 0xFF0000, 0xFF0000, 0x0000FF};  // blue throughout
  v->FFullRedraw = 0;
  v->RedrawViewport();
  EXPECT_EQ(PanelImage(v, 1).pixel(150, 150), qRgb(0, 0, 255));
  // Smoothed, the image keeps the palette's colours.
  v->FFullRedraw = 1;
  v->RedrawViewport();
  EXPECT_EQ(PanelImage(v, 1).pixel(150, 150), qRgb(0, 0, 255));
}

TEST_F(ViewportTest, FromSmoothOnTheImageIsSmoothedAndBadged) {
  LoadSeries(0, {GreyCt(64)});
  TFORM_MAIN* v = MakeViewport(300, 300, 1, 0);  // 64 columns at about 456 %
  v->FShowOrientation = v->FShowScale = 0;  // their letters and bar would add colours to the row
  v->FFullRedraw = 1;
  v->RedrawViewport();
  const QImage smoothed = PanelImage(v, 1);
  // The fixture's start value for SmoothOn is taken to be at most this: (298 - 8) / 64 gives a fit
  // of about 453 %, well above 200.
  EXPECT_GE(Record(0, 1).FitPercent, 200);
  // A row of the test image holds the seven stored values 100 to 106. Painted directly it can show
  // at most seven greys; only interpolation adds shades between them, so more than seven means
  // smoothed.
  EXPECT_GT(ColoursInRow(smoothed, 150, 10, 280), 7u);
  const int32_t badgeX = smoothed.width() - 12 - 6;  // left of the letter
  EXPECT_EQ(smoothed.pixel(badgeX, 37), kWhitePixel);  // the "G" badge

  v->FFullRedraw = 0;
  v->RedrawViewport();
  const QImage direct = PanelImage(v, 1);
  EXPECT_LE(ColoursInRow(direct, 150, 10, 280), 7u);
  EXPECT_TRUE(IsGrey(direct.pixel(badgeX, 37)));

  // Below SmoothOn the image is painted directly.
  SmoothOn = 1000;
  // The full redraw still asks for smoothing, but the fit of about 453 % is now below the
  // threshold. TearDown puts SmoothOn back.
  v->FFullRedraw = 1;
  v->RedrawViewport();
  EXPECT_LE(ColoursInRow(PanelImage(v, 1), 150, 10, 280), 7u);
}

TEST_F(ViewportTest, PatientProtocolIsSmoothedAtAnyZoomWithoutBadge) {
  LoadSeries(0, {GreyCt(512)});
  TFORM_MAIN* v = MakeViewport(302, 202, 1, 0);
  v->RedrawViewport();
  EXPECT_EQ(Record(0, 1).FitPercent, 37);
  const QImage direct = PanelImage(v, 1);
  // At 37 % the zoom alone does not lead to smoothing, so the mark on the record must be what
  // changes the second picture.
  Record(0, 1).PatientProtocol = 1;
  v->RedrawViewport();
  const QImage smoothed = PanelImage(v, 1);
  int differ = 0;
  // The region lies inside the fitted image, so margins do not dilute the count: 180 x 180 = 32400
  // pixels are compared.
  for (int y = 10; y < 190; ++y)
    for (int x = 60; x < 240; ++x) differ += direct.pixel(x, y) != smoothed.pixel(x, y);
  EXPECT_GT(differ, 1000);
  // The badge would sit near the right edge. At this zoom the image ends well before it, so the
  // margin there stays black when no badge is drawn.
  EXPECT_TRUE(IsBlack(smoothed.pixel(smoothed.width() - 12 - 4, 37)));
}

TEST_F(ViewportTest, MagnifierShowsTheImageEnlargedInAFramedSquare) {
  LoadSeries(0, {GreyCt(64)});
  TFORM_MAIN* v = MakeViewport(302, 302, 1, 0);
  v->FFullRedraw = 0;
  v->RedrawViewport();
  const QImage plain = PanelImage(v, 1);
  EXPECT_TRUE(IsGrey(plain.pixel(100, 150)));
  MagnifierSlot = 0;
  MagnifierImage = 1;
  MagnifierX = MagnifierY = 150;
  MagnifierWidth = MagnifierHeight = 100;
  // The flag turns the magnifier on for this viewport; the globals above say which image it
  // enlarges and where. Centre 150 and size 100 give a square from 100 to 200.
  v->FMagnifierDrag = 1;
  v->RedrawViewport();
  const QImage panel = PanelImage(v, 1);
  EXPECT_TRUE(IsBlack(panel.pixel(100, 150)));  // the square's outline
  EXPECT_TRUE(IsGrey(panel.pixel(150, 150)));
  int differ = 0, outside = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) {
      // Both edges count, so the square is 101 x 101 = 10201 pixels. Over 5000 of them must
      // change, and not one outside.
      const bool in = x >= 100 && x <= 200 && y >= 100 && y <= 200;  // square and outline
      (in ? differ : outside) += plain.pixel(x, y) != panel.pixel(x, y);
    }
  EXPECT_GT(differ, 5000);  // enlarged, smoothed
  EXPECT_EQ(outside, 0);
  // The magnifier's globals are shared by the viewports and the fixture does not reset them, so
  // the test does it.
  MagnifierSlot = MagnifierImage = -1;
  MagnifierWidth = MagnifierHeight = 300;
  v->FMagnifierDrag = 0;
}

TEST_F(ViewportTest, DragPictureIsDrawnAt150Square) {
  LoadSeries(0, {GreyCt(64)});
  TFORM_MAIN* v = MakeViewport(200, 200, 1, 0);
  TBitmap picture;
  picture.SetPixelFormat(pf32bit);
  picture.SetSize(300, 300);
  // Renders into a canvas that belongs to no panel. The bitmap is 300 wide on purpose: (75, 75) is
  // the middle of the 150 square, and (200, 200) shows that the drawing stops at its edge.
  v->RenderViewport(picture.Canvas()->Handle(), 1, 0, kRenderDragPicture);
  EXPECT_TRUE(IsGrey(picture.Image().pixel(75, 75)));
  EXPECT_TRUE(IsBlack(picture.Image().pixel(200, 200)));
}

TEST_F(ViewportTest, PanOutOfRangeIsPulledBackAndOutlined) {
  LoadSeries(0, {GreyCt(64)});
  TFORM_MAIN* v = MakeViewport(300, 300, 1, 0);
  // Painted directly, the enlarged image carries no white "G" badge, which would add to the white
  // pixels counted at the end.
  v->FFullRedraw = 0;
  v->RedrawViewport();
  EXPECT_FALSE(v->FPanClamped);  // the constructor's 1 does not last
  Record(0, 1).PanX = PercentTo(-1000, 300);
  v->RedrawViewport();
  EXPECT_TRUE(v->FPanClamped);
  // The correction is written back to the record, so the next render starts from the reachable pan
  // and not from -1000 again.
  EXPECT_GT(Record(0, 1).PanX, PercentTo(-1000, 300));
  const QImage panel = PanelImage(v, 1);
  int white = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) white += panel.pixel(x, y) == kWhitePixel;
  EXPECT_GT(white, 60);
}

TEST_F(ViewportTest, TinyPanelsAndSizelessImagesPaintWithoutFault) {
  LoadSeries(0, {GreyCt(64)});
  // The panel is 2 x 2, less than the 8 pixels the fit sets aside for margins, so the computed
  // size for the image is not positive.
  TFORM_MAIN* v = MakeViewport(4, 4, 1, 0);
  v->FBlendSource = 1;
  v->RedrawViewport();
  // A header without columns stops the painting; the follow-ups still run.
  form->Store.HeaderInfos(0, 1)->Columns = 0;
  v->RedrawViewport();
  // One "blend" for each of the two renders: the second is recorded although there was no width to
  // paint with.
  EXPECT_EQ(form->calls, (std::vector<std::string>{"blend", "blend"}));
}

// ---- what a render tells the rest ---------------------------------------------

TEST_F(ViewportTest, EdgeEnhancementAsksTheCoreForItsFrames) {
  LoadSeries(0, {GreyCt(64)});
  TFORM_MAIN* v = MakeViewport(200, 200, 1, 0);
  form->Store.SeriesRecords(0)->EdgeEnhance = 1;
  v->RedrawViewport();
  Record(0, 1).Converted = 1;
  v->RedrawViewport();
  EXPECT_EQ(Record(0, 1).RenderDone, 1);
  EXPECT_EQ(Record(0, 1).Converted, 0);
  form->Store.SeriesRecords(0)->EdgeEnhance = 0;
  v->RedrawViewport();
  EXPECT_EQ(Record(0, 1).RenderDone, 0);
  v->RedrawViewport();
  // Four renders make three calls. With enhancement on, each render asks for the frame, the one
  // with Converted set passing 1 as its last argument. Switching it off has the image's own
  // window, 103 and 100, applied again. The fourth finds RenderDone already 0 and has nothing to
  // ask.
  EXPECT_EQ(form->calls, (std::vector<std::string>{"frame 0 1 0 0", "frame 0 1 0 1", "window 0 1 103 100"}));
}

TEST_F(ViewportTest, CompareToolAndLinkedViewportsFollowARender) {
  LoadSeries(0, {GreyCt(64), GreyCt(64)});
  TFORM_MAIN* v = MakeViewport(200, 200, 1, 0);
  v->FBlendSource = 1;
  form->Store.SeriesRecords(0)->Linked = 1;
  Record(0, 1).SliceLocation = 12;
  v->RedrawViewport();
  EXPECT_EQ(form->calls, std::vector<std::string>{"blend"});  // not the current viewport

  form->calls.clear();
  // Only the current viewport leads the linked ones. If every linked viewport passed its position
  // on, they would answer each other.
  form->current = v;
  v->RedrawViewport();
  // The numbers are the slot and the slice location set above.
  EXPECT_EQ(form->calls, (std::vector<std::string>{"blend", "sync 0 12"}));

  // Neither during a drag, nor while linked viewports are being stepped.
  form->calls.clear();
  v->FPanDrag = 1;
  v->RedrawViewport();
  v->FPanDrag = 0;
  v->FSyncGuard = 1;
  v->RedrawViewport();
  EXPECT_EQ(form->calls, std::vector<std::string>{"blend"});
  // The render itself lowers the guard, so it covers one render and must be raised again for the
  // next step.
  EXPECT_EQ(v->FSyncGuard, 0);
}

// A viewport that counts the scout repaints it is asked for.
class RepaintCountingViewport : public TFORM_MAIN {
public:
  using TFORM_MAIN::TFORM_MAIN;
  // Being virtual, this also counts repaints another viewport asks for through its interface. The
  // base method still runs, because the real repaint is what could set off a further one.
  void RedrawScoutLines() override {
    ++scoutRepaints;
    TFORM_MAIN::RedrawScoutLines();
  }
  int scoutRepaints = 0;
};

TEST_F(ViewportTest, TwoActiveScoutViewportsRepaintEachOtherOnce) {
  LoadSeries(0, {GreyCt(64)});
  LoadSeries(2, {GreyCt(64)});
  for (int32_t slot : {0, 2}) {
    form->Store.SeriesRecords(slot)->ScoutSeries = 1;
    Record(slot, 1).Active = 1;
  }
  auto* a = MakeViewport<RepaintCountingViewport>(200, 200, 1, 0);
  auto* b = MakeViewport<RepaintCountingViewport>(200, 200, 1, 2);
  // A scout repaint finds the viewports through the loader's sink, so they have to be listed here
  // to reach each other.
  sink.viewports = {a, b};
  form->Store.ScoutRefSlot = 0;
  form->Store.ScoutRefImage = 1;
  b->RedrawViewport();  // used to recurse without end
  EXPECT_EQ(a->scoutRepaints, 1);
  EXPECT_EQ(b->scoutRepaints, 1);
  // Rendering b, whose scout image is active, moves the reference from slot 0 to b's own slot.
  EXPECT_EQ(form->Store.ScoutRefSlot, 2);

  // With asynchronous scout repaints the timer takes it.
  RedrawScoutsAsynchrone = true;
  a->RedrawViewport();
  EXPECT_TRUE(a->ScoutRedrawTimer->Enabled());
  // The count is unchanged because the render only started the timer; the repaint is left to the
  // timer's handler.
  EXPECT_EQ(b->scoutRepaints, 1);
}

TEST_F(ViewportTest, ScoutReferenceInAnotherStudyStopsOnlyScoutRepaints) {
  LoadSeries(0, {GreyCt(64)});
  LoadSeries(2, {GreyCt(64)});
  form->Store.SeriesRecords(0)->ScoutSeries = 1;
  Record(2, 1).StudyInstanceUid = "1.2.3.other";
  form->Store.ScoutRefSlot = 2;
  form->Store.ScoutRefImage = 1;
  // Set so that the ordinary render further down can be seen to take it away.
  Record(0, 1).RenderMark = 1;
  KeepScoutLines = true;
  TFORM_MAIN* v = MakeViewport(200, 200, 1, 0);
  v->RedrawScoutLines();
  // The panel was black before, and the refused repaint must leave it as it was.
  EXPECT_TRUE(IsBlack(PanelImage(v, 1).pixel(100, 100)));
  // A re-layout or a scroll paints the image, without lines.
  v->RedrawViewport();
  EXPECT_TRUE(IsGrey(PanelImage(v, 1).pixel(100, 100)));
  EXPECT_EQ(Record(0, 1).RenderMark, 0);
  // Forced, the scout repaint draws too.
  v->ClearImagePanels();
  // The panels have just been cleared, so grey can now come only from this repaint and not from
  // the render before.
  v->FForceScoutLines = 1;
  v->RedrawScoutLines();
  EXPECT_TRUE(IsGrey(PanelImage(v, 1).pixel(100, 100)));
}

TEST_F(ViewportTest, ScoutRedrawTimerWaitsForScrollingToRest) {
  TFORM_MAIN* v = MakeViewport(200, 200, 1, 199);
  v->ScoutRedrawTimer->SetEnabled(true);
  // The handler is called directly instead of waiting for the timer. A scroll that has only just
  // happened makes it leave the timer on, so it tries again later.
  LastScrollTick = GetTickCount();
  v->ScoutRedrawTimerTimer(v->ScoutRedrawTimer);
  EXPECT_TRUE(v->ScoutRedrawTimer->Enabled());
  // The scroll is moved 201 ms into the past, just over the timer's interval of 200. That counts
  // as rest, and the timer switches itself off after the repaint.
  LastScrollTick = GetTickCount() - 201;
  v->ScoutRedrawTimerTimer(v->ScoutRedrawTimer);
  EXPECT_FALSE(v->ScoutRedrawTimer->Enabled());
}

// ---- load progress -------------------------------------------------------------

TEST_F(ViewportTest, LoadProgressBarFillsByTheKeysCount) {
  LoadSeries(0, {GreyCt(64)});
  TFORM_MAIN* v = MakeViewport(402, 302, 1, 0);  // a panel of 400 x 300
  // For the 400 x 300 panel this gives a bar 140 long that starts at x 130 and y 255.
  const int32_t length = TruncToInt32(400 * 0.35), x0 = (400 - length) / 2, y0 = 300 - 45;
  const auto bar = [&](const std::string& key) {
    // The expected number of images is read from the series' key, where it is the tenth field; the
    // loaded number comes from the store. The panels are cleared each time so that no earlier bar
    // remains.
    form->Store.SeriesRecords(0)->BrowserKey = MakeBrowserKey(key, 0);
    v->ClearImagePanels();
    v->DrawLoadProgress();
    return PanelImage(v, 1);
  };
  // The separator of the key's fields, a broken bar, written as its two UTF-8 bytes.
  const std::string k = "\xC2\xA6";
  const std::string ofFour = "Doe" + k + "1" + k + "M" + k + "d" + k + "CT" + k + "7" + k + "u" + k + "0" + k + "x" + k +
                             "4" + k;
  v->FLoading = 1;
  QImage p = bar(ofFour);  // 1 of 4: 25 %
  EXPECT_EQ(p.pixel(x0 - 1, y0 + 3), qRgb(0x50, 0x50, 0x50));
  // A quarter of 140 is 35 pixels, so the fill covers 130 to about 165. The point at 135 lies in
  // it, the one at 265 does not.
  EXPECT_EQ(p.pixel(x0 + 5, y0 + 3), qRgb(0xAA, 0xAA, 0xAA));
  EXPECT_EQ(p.pixel(x0 + length - 5, y0 + 3), qRgb(0x50, 0x50, 0x50));
  // One image of one: nothing.
  p = bar("Doe" + k + "1" + k + "M" + k + "d" + k + "CT" + k + "7" + k + "u" + k + "0" + k + "x" + k + "1" + k);
  EXPECT_TRUE(IsBlack(p.pixel(x0 - 1, y0 + 3)));
  // More images than the key counts: the fill stays in the box.
  LoadSeries(0, {GreyCt(64), GreyCt(64), GreyCt(64), GreyCt(64), GreyCt(64), GreyCt(64), GreyCt(64), GreyCt(64)});
  p = bar(ofFour);
  // Eight loaded images against a count of four would be 200 %, or 280 pixels. The fill is held at
  // 140, so the last pixels of the box are filled and those past it stay black.
  EXPECT_EQ(p.pixel(x0 + length - 2, y0 + 3), qRgb(0xAA, 0xAA, 0xAA));
  EXPECT_TRUE(IsBlack(p.pixel(x0 + length + 4, y0 + 3)));
  // Not while nothing loads, nor in a grid of more than four panels.
  v->FLoading = 0;
  EXPECT_TRUE(IsBlack(bar(ofFour).pixel(x0 - 1, y0 + 3)));
}

TEST_F(ViewportTest, LoadProgressWithoutImageOneSelectsNoPalette) {
  TFORM_MAIN* v = MakeViewport(400, 300, 1, 199);
  v->FLoading = 1;
  // Drawn once before counting, so that objects made on first use and then kept are not taken for
  // a leak.
  v->DrawLoadProgress();
  const DWORD before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  v->DrawLoadProgress();
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), before);
  HDC dc = v->ImagePanel(1)->Canvas()->Handle();
  const HGDIOBJ palette = GetCurrentObject(dc, OBJ_PAL);
  // With no image there is no palette to select, so the canvas must have none or the system's
  // stock one.
  EXPECT_TRUE(!palette || palette == GetStockObject(DEFAULT_PALETTE));
}

// ---- services ------------------------------------------------------------------

TEST_F(ViewportTest, PrinterFontHeightAndWindowTexts) {
  LoadSeries(0, {GreyCt(64)});
  TFORM_MAIN* v = MakeViewport(200, 200, 1, 0);
  TImageRecord& r = Record(0, 1);
  r.PrintOverlay.FontSize = 12;
  v->ComputePrintFontHeight(0, 1);
  EXPECT_EQ(v->FPrinterFontHeight, 0);  // not printing
  v->FPrinting = 1;
  v->ComputePrintFontHeight(0, 1);
  // The height depends on the record's PrintDpi: the same font size of 12 gives 30 with the value
  // the record starts with and 60 at 600.
  EXPECT_EQ(v->FPrinterFontHeight, 30);
  r.PrintDpi = 600;
  v->ComputePrintFontHeight(0, 1);
  EXPECT_EQ(v->FPrinterFontHeight, 60);

  TOverlayItem centre, width, other, end;
  // Items are matched by their DICOM tag: (0028,1050) is the window centre and (0028,1051) the
  // window width.
  centre.Group = width.Group = 0x0028;
  centre.Element = 0x1050;
  width.Element = 0x1051;
  centre.Text = "C:";
  other.Group = 0x0010;
  other.Element = 0x0010;
  other.Desc = "Doe";
  TOverlayItem after = width;  // beyond the end of the list
  // The item without a tag ends the list. The one after it carries the width's tag but must stay
  // empty, since the walk stops before it.
  r.ScreenOverlay.Items = {centre, other, width, end, after};
  r.PrintOverlay.Items = {width};
  v->UpdateWindowLevelTexts(0, 1, 40, -400);
  // An item's Text goes before the number with a space between. The width item has no Text and
  // gets the number alone.
  EXPECT_EQ(r.ScreenOverlay.Items[0].Desc, "C: 40");
  EXPECT_EQ(r.ScreenOverlay.Items[1].Desc, "Doe");
  EXPECT_EQ(r.ScreenOverlay.Items[2].Desc, "-400");
  EXPECT_EQ(r.ScreenOverlay.Items[4].Desc, "");
  EXPECT_EQ(r.PrintOverlay.Items[0].Desc, "-400");
}

TEST_F(ViewportTest, HintsAndTextSizes) {
  TFORM_MAIN* v = MakeViewport(200, 200, 1, 199);
  std::string text = "x";
  bool show = true;
  THintInfo info;
  v->AppShowHint(text, show, info);
  EXPECT_EQ(info.HintColor, ThemeColorLight);
  EXPECT_EQ(info.HintMaxWidth, 12);
  EXPECT_EQ(info.HideTimeout, 10000);
  const HFONT font = CreateFont(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, "Arial");
  EXPECT_GT(TFORM_MAIN::TextWidthIn("100,00 %", font), TFORM_MAIN::TextWidthIn("1 %", font));
  // A negative height asks Windows for characters of 11 pixels without the leading above them, so
  // the measured cell is at least that high.
  EXPECT_GE(TFORM_MAIN::TextHeightIn("100,00 %", font), 11);
  DeleteObject(font);
  // Callers can append a file name directly because the folder ends with its separator.
  EXPECT_EQ(TFORM_MAIN::ProgramFolder().back(), '/');
}

// ---- resources ------------------------------------------------------------------

TEST_F(ViewportTest, HundredRendersLeaveNoGdiObjectBehind) {
  LoadSeries(0, {GreyCt(64), GreyCt(64), GreyCt(64), GreyCt(64)});
  TFORM_MAIN* v = MakeViewport(404, 404, 5, 0);
  v->FLoading = 1;
  // The first render creates what the viewport keeps for good, so the count taken next is a steady
  // one.
  v->RedrawViewport();
  const DWORD before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  // If the counter always returned 0, the comparison at the end would pass without proving
  // anything.
  ASSERT_GT(before, 0u);
  for (int k = 0; k < 100; ++k) {
    // The three flags change with periods 2, 3 and 5, which share no factor, so every combination
    // of them occurs within 30 rounds and each painting path is repeated.
    v->FStandardPalette = k % 2;
    v->FFullRedraw = k % 3 != 0;
    v->FActive = k % 5 == 0;
    v->RedrawViewport();
    v->DrawPanelFrames();
    v->DrawLoadProgress();
  }
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), before);
}

}  // namespace
