// The layers over a viewport's image, on real viewports with the CT layout of
// the shipped overlay.ini, checked as pixels where a person would look: the
// overlay texts, orientation letters, buttons, scale, scout inset, histogram,
// palette bar, frames and the window-drag marker.
#include "ViewportTestSupport.h"

#include "DisplayTarget.h"
#include "OverlayLayoutFile.h"
#include "RunProgram.h"
#include "TCanvas.h"
#include "TScrollBar.h"
#include "WinApi.h"

#include <QImage>

#include <algorithm>
#include <climits>
#include <ostream>
#include <string>
#include <utility>

namespace {

bool IsWhitish(QRgb c) { return qRed(c) > 225 && qGreen(c) > 225 && qBlue(c) > 225; }
bool IsDark(QRgb c) { return qRed(c) < 30 && qGreen(c) < 30 && qBlue(c) < 30; }
// Small or thin letters, antialiased, reach white only in their thicker parts.
bool IsBright(QRgb c) { return qRed(c) > 170 && qGreen(c) > 170 && qBlue(c) > 170; }

// Pixels of a kind inside [x0, x1) x [y0, y1).
template <class Test>
int Count(const QImage& image, int x0, int y0, int x1, int y1, Test test) {
  int n = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, image.height()); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, image.width()); ++x) n += test(image.pixel(x, y));
  return n;
}

// The box around pixels of a kind; an empty box when there is none.
template <class Test>
QRect Box(const QImage& image, int x0, int y0, int x1, int y1, Test test) {
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  for (int y = std::max(y0, 0); y < std::min(y1, image.height()); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, image.width()); ++x)
      if (test(image.pixel(x, y))) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  return left > right ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

QImage Snapshot(TBitmap& bitmap) { return bitmap.Image().copy(); }

void Fill(TBitmap& bitmap, int size, TColor color) {
  bitmap.SetPixelFormat(pf32bit);
  bitmap.SetSize(size, size);
  bitmap.Canvas()->Brush->SetColor(color);
  bitmap.Canvas()->FillRect(TRect(0, 0, size, size));
}

int32_t HeightOfA(int32_t fontHeight, int32_t weight) {
  const HFONT font = CreateFont(fontHeight, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, "Arial");
  const int32_t h = TFORM_MAIN::TextHeightIn("A", font);
  DeleteObject(font);
  return h;
}

class OverlayTest : public ViewportTest {
protected:
  void SetUp() override {
    ViewportTest::SetUp();
    SetDeterministicFonts(true);
    ReadOverlayLayouts(XLUMO_DATA_DIR "/overlay.ini", form->Store.OverlayLayouts);
  }
  void TearDown() override {
    SetDeterministicFonts(false);
    ViewportTest::TearDown();
  }
  // A viewport with only the layers a test switches on.
  TFORM_MAIN* Bare(int32_t width, int32_t height, int32_t layout, int32_t slot) {
    TFORM_MAIN* v = MakeViewport(width, height, layout, slot);
    v->FShowText = v->FShowOrientation = v->FShowScale = v->FShowButtons = v->FScoutInImage = 0;
    v->FFullRedraw = 0;
    return v;
  }
  QImage Render(TFORM_MAIN* v) {
    v->RedrawViewport();
    return PanelImage(v, 1);
  }
  // The screen layout of image 1: one item "HHHH" of font size 12 on a 10 x
  // 10 grid, anchored in the upper left at the row and column lines given.
  TOverlayLayout& OneItemLayout(int32_t row, int32_t column) {
    TOverlayLayout& layout = Record(0, 1).ScreenOverlay;
    layout.Font = "Arial";
    layout.FontSize = 12;
    layout.Cols = layout.Rows = 10;
    TOverlayItem item;
    item.Group = item.Element = 0x10;
    item.LeftHalf = item.UpperHalf = 1;
    item.Row = row;
    item.Col = column;
    item.Desc = "HHHH";
    layout.Items = {item};
    return layout;
  }
};

// ---- overlay texts ----------------------------------------------------------------

TEST_F(OverlayTest, CtLayoutDrawsWhiteTextsWithBlackHaloAtTheFourCorners) {
  LoadSeries(0, {GreyCt(512)});
  TFORM_MAIN* v = Bare(402, 402, 1, 0);
  v->FShowText = 1;
  // Zoomed so that the image covers the panel: any black inside is halo.
  Record(0, 1).ZoomIncrement = PercentTo(60, 400);
  const QImage p = Render(v);
  const int32_t w = p.width(), h = p.height();
  ASSERT_EQ(w, 400);
  EXPECT_TRUE(IsGrey(p.pixel(200, 200)));
  // Row 0 (the bold name) and row 1 (ID) of the upper left, one line apart, from
  // column 3 of 10 (0.3 * 394 + 3): the corner of the scout inset stays free.
  const int32_t line0 = HeightOfA(-9, FW_BOLD), line1 = HeightOfA(-9, FW_THIN);
  const QRect name = Box(p, 110, 2, 300, 3 + line0, IsWhitish);
  EXPECT_GE(name.left(), 121);
  EXPECT_LE(name.left(), 123);
  EXPECT_GE(name.top(), 3);
  EXPECT_GT(Count(p, 110, 3 + line0 + 1, 300, 3 + line0 + line1, IsDark), 10);
  EXPECT_EQ(Count(p, 2, 2, 100, 100, IsWhitish), 0);
  // The halo: black around the letters, then the image.
  const QRect halo = name.adjusted(-1, -1, 1, 1);
  EXPECT_GT(Count(p, halo.left(), halo.top(), halo.right() + 1, halo.bottom() + 1, IsDark), 20);
  EXPECT_TRUE(IsGrey(p.pixel(name.right() + 4, name.center().y())));
  // The lower right (window width and centre) ends at the right margin and
  // stands on the bottom margin: its halo reaches one pixel beyond.
  const QRect lowerRight = Box(p, w / 2, h / 2, w - 2, h - 2, IsDark);
  EXPECT_LE(lowerRight.right(), w - 3);
  EXPECT_GE(lowerRight.right(), w - 6);
  EXPECT_LE(lowerRight.bottom(), h - 3);
  EXPECT_GE(lowerRight.bottom(), h - 6);
  // The lower left (slice location, row 20) stands on the bottom margin too.
  const QRect lowerLeft = Box(p, 2, h / 2, w / 2, h - 2, IsDark);
  EXPECT_LE(lowerLeft.left(), 3);
  EXPECT_GE(lowerLeft.bottom(), h - 6);
}

struct SkipCase {
  const char* name;
  int32_t width, height, layout;
  bool drawn;
};
void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.name; }

class OverlaySkip : public OverlayTest, public testing::WithParamInterface<SkipCase> {};

TEST_P(OverlaySkip, SmallPanelsOfAGridHaveNoTexts) {
  const SkipCase& c = GetParam();
  LoadSeries(0, {GreyCt(64), GreyCt(64), GreyCt(64), GreyCt(64)});
  TFORM_MAIN* v = Bare(c.width, c.height, c.layout, 0);
  v->FShowText = 1;
  const QImage p = Render(v);
  const int32_t x = p.width() * 3 / 10;
  EXPECT_EQ(Count(p, x, 3, x + 120, 14, IsWhitish) > 5, c.drawn) << p.width() << "x" << p.height();
}

INSTANTIATE_TEST_SUITE_P(Table, OverlaySkip,
                         testing::Values(SkipCase{"grid_of_400x300_panels", 804, 604, 5, true},
                                         SkipCase{"grid_of_240x400_panels", 484, 804, 5, false},
                                         SkipCase{"grid_of_300x250_panels", 604, 504, 5, false},
                                         SkipCase{"single_panel_of_200x100", 202, 102, 1, true}),
                         [](const auto& i) { return std::string(i.param.name); });

class ShippedLayout : public OverlayTest, public testing::WithParamInterface<const char*> {};

// An image of every modality that ships a layout shows the patient's name and ID in
// the upper left beside the scout inset's corner, on screen and on paper.
TEST_P(ShippedLayout, ShowsNameAndIdInTheUpperLeft) {
  dicomfiles::Image image = GreyCt(256);
  image.modality = GetParam();
  LoadSeries(0, {image});
  const TImageRecord& record = Record(0, 1);
  for (const TOverlayLayout* layout : {&record.ScreenOverlay, &record.PrintOverlay}) {
    EXPECT_EQ(layout->Items[0].Desc, "Doe^John") << layout->Name;
    EXPECT_EQ(layout->Items[1].Desc, "ID: P1") << layout->Name;
  }
  TFORM_MAIN* v = Bare(402, 402, 1, 0);
  v->FShowText = 1;
  const QImage p = Render(v);
  // Line 0 (the bold name, white) and line 1 (the ID in thin letters, seen by its
  // halo) below it.
  const int32_t line0 = HeightOfA(-9, FW_BOLD), line1 = HeightOfA(-9, FW_THIN);
  EXPECT_GT(Count(p, 120, 3, 240, 3 + line0, IsWhitish), 15);
  EXPECT_GT(Count(p, 120, 3 + line0 + 1, 240, 3 + line0 + line1, IsDark), 10);
  EXPECT_EQ(Count(p, 2, 2, 100, 100, IsWhitish), 0);
  v->FPrinting = 1;
  v->FPrinterFontHeight = 25;  // 10 points at 300 dpi
  TBitmap paper;
  Fill(paper, 600, clBlack);
  v->DrawOverlayTexts(paper.Canvas()->Handle(), 0, 1, 600, 600);
  v->FPrinting = 0;
  const QImage printed = Snapshot(paper);
  EXPECT_GT(Count(printed, 170, 3, 470, 28, IsWhitish), 40);
  EXPECT_GT(Count(printed, 170, 28, 470, 53, IsWhitish), 40);
  EXPECT_EQ(Count(printed, 3, 3, 150, 150, IsWhitish), 0);
}

INSTANTIATE_TEST_SUITE_P(Modalities, ShippedLayout,
                         testing::Values("CT", "MR", "CR", "DX", "MG", "XA", "RF", "US", "NM", "PT", "OT", "SC"),
                         [](const auto& i) { return std::string(i.param); });

TEST_F(OverlayTest, DragPictureAlwaysHasTextsInTinyLetters) {
  LoadSeries(0, {GreyCt(64), GreyCt(64), GreyCt(64), GreyCt(64)});
  TFORM_MAIN* v = Bare(484, 804, 5, 0);  // panels too small for texts
  v->FShowText = 1;
  TBitmap picture;
  Fill(picture, 150, clBlack);
  v->RenderViewport(picture.Canvas()->Handle(), 1, 0, kRenderDragPicture);
  const QImage p = Snapshot(picture);
  const QRect name = Box(p, 0, 0, 150, 20, IsBright);
  ASSERT_FALSE(name.isEmpty());
  EXPECT_GE(name.top(), 3);
  EXPECT_LE(name.bottom(), 3 + HeightOfA(-4, FW_BOLD));
}

// The overlay texts of image 1 on a black 400 x 400 bitmap, beside "HHHH" drawn white
// at (3, 3) in Arial of the given height.
std::pair<QImage, QImage> DrawnAndExpected(TFORM_MAIN* v, int32_t fontHeight) {
  TBitmap drawn, expected;
  Fill(drawn, 400, clBlack);
  Fill(expected, 400, clBlack);
  v->DrawOverlayTexts(drawn.Canvas()->Handle(), 0, 1, 400, 400);
  const HDC dc = expected.Canvas()->Handle();
  const HFONT font =
      CreateFont(fontHeight, 0, 0, 0, FW_THIN, 0, 0, 0, ANSI_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, "Arial");
  SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, 0xFFFFFF);
  TextOut(dc, 3, 3, "HHHH", 4);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
  return {Snapshot(drawn), Snapshot(expected)};
}

TEST_F(OverlayTest, FontSizeTwelveDrawsAtHeightMinusNineFromTheMargin) {
  LoadSeries(0, {GreyCt(64)});
  TFORM_MAIN* v = Bare(402, 402, 1, 0);
  OneItemLayout(0, 0);
  // On black the halo vanishes: the white letters are those of -9 at (3, 3).
  const auto [drawn, expected] = DrawnAndExpected(v, -9);
  EXPECT_EQ(drawn, expected);
}

// A font size of 100000 once drew every text as boxes.
TEST_F(OverlayTest, AFontSizeBeyondThePanelDrawsLettersAsTallAsThePanel) {
  LoadSeries(0, {GreyCt(64)});
  TFORM_MAIN* v = Bare(402, 402, 1, 0);
  TOverlayLayout& layout = OneItemLayout(0, 0);
  layout.FontSize = 100000;
  // A row line far below the panel, from a file with a huge grid: placed nowhere.
  TOverlayItem far = layout.Items[0];
  far.UpperHalf = 0;
  far.Row = 7;
  layout.Rows = INT32_MAX;
  layout.Items.push_back(far);
  const auto [drawn, expected] = DrawnAndExpected(v, -400);
  EXPECT_EQ(drawn, expected);
  EXPECT_GT(Count(drawn, 0, 0, 400, 400, IsWhitish), 5000);
}

TEST_F(OverlayTest, PrintingDrawsTheHaloTwoPixelsWide) {
  LoadSeries(0, {GreyCt(64)});
  TFORM_MAIN* v = Bare(402, 402, 1, 0);
  Record(0, 1).PrintOverlay = OneItemLayout(5, 5);
  Record(0, 1).PrintDpi = 96;  // the screen's margin
  const auto inkBox = [&](bool printing) {
    v->FPrinting = printing;
    v->FPrinterFontHeight = -9;
    TBitmap b;
    Fill(b, 400, clWhite);
    v->DrawOverlayTexts(b.Canvas()->Handle(), 0, 1, 400, 400);
    return Box(Snapshot(b), 0, 0, 400, 400, [](QRgb c) { return !IsWhitish(c); });
  };
  const QRect screen = inkBox(false), printed = inkBox(true);
  v->FPrinting = 0;
  EXPECT_EQ(printed, screen.adjusted(-1, -1, 1, 1));
}

// The cells of a printed page adjoin: a printed text keeps the screen's margin at the
// printer's resolution (9 pixels at 300 dpi) and is cut there, so the texts of two
// neighbouring cells never touch (they ran together as "12.03.2024Müller^Jürgen").
TEST_F(OverlayTest, PrintedTextsStayInsideTheMarginOfTheirCell) {
  LoadSeries(0, {GreyCt(64)});
  TFORM_MAIN* v = Bare(402, 402, 1, 0);
  TOverlayLayout layout = OneItemLayout(0, 0);
  layout.Items[0].Desc = std::string(40, 'H');  // wider than the cell
  TOverlayItem right = layout.Items[0];
  right.Col = 10;
  right.Row = 10;
  right.LeftHalf = right.UpperHalf = 0;
  right.Desc = "HHHH";
  layout.Items.push_back(right);
  Record(0, 1).PrintOverlay = layout;
  for (const int32_t dpi : {0, 300, 600}) {
    SCOPED_TRACE(dpi);
    Record(0, 1).PrintDpi = dpi;
    const int32_t margin = dpi == 600 ? 18 : 9;
    v->FPrinting = 1;
    v->FPrinterFontHeight = 25;
    TBitmap cell;
    Fill(cell, 300, clBlack);
    v->DrawOverlayTexts(cell.Canvas()->Handle(), 0, 1, 300, 300);
    v->FPrinting = 0;
    const QImage p = Snapshot(cell);
    const QRect ink = Box(p, 0, 0, 300, 300, [](QRgb c) { return !IsBlack(c); });
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), margin);
    EXPECT_GE(ink.top(), margin);
    EXPECT_EQ(ink.right(), 300 - margin - 1);  // the long text, cut
    EXPECT_LE(ink.bottom(), 300 - margin - 1);
    EXPECT_GT(ink.bottom(), 250);  // the lower right item
  }
  EXPECT_EQ(PrinterTextMargin(3, 96), 3);
  EXPECT_EQ(PrinterTextMargin(3, 50), 3);
}

// ---- orientation letters -----------------------------------------------------------

TEST_F(OverlayTest, OrientationLettersAtTheFourEdgesOnlyForImagesWithOrientation) {
  dicomfiles::Image none = GreyCt(512);
  none.orientation = none.position = "";
  LoadSeries(0, {GreyCt(512), none});
  TFORM_MAIN* v = Bare(402, 402, 1, 0);
  v->FShowOrientation = 1;
  const auto letters = [&](const QImage& p) {
    const int32_t w = p.width(), h = p.height();
    return std::array<int, 4>{Count(p, w / 2 - 2, 3, w / 2 + 14, 17, IsWhitish),           // top
                              Count(p, w / 2 - 2, h - 17, w / 2 + 14, h - 3, IsWhitish),   // bottom
                              Count(p, 4, h / 2, 16, h / 2 + 14, IsWhitish),               // left
                              Count(p, w - 13, h / 2, w - 2, h / 2 + 14, IsWhitish)};      // right
  };
  for (int n : letters(Render(v))) EXPECT_GT(n, 5);
  // The labels were read while the file was parsed: a render after the
  // parse was dropped parses nothing again.
  ASSERT_NE(form->Store.FileMemory(0, 1), nullptr);
  form->RenderLib.P_FreeOffisDataset(form->Store.FileMemory(0, 1));
  // Flipped top to bottom.
  std::copy_n(std::array<int16_t, 8>{7, 6, 5, 4, 3, 2, 1, 8}.begin(), 8, Record(0, 1).TransformHistory);
  for (int n : letters(Render(v))) EXPECT_GT(n, 5);
  EXPECT_EQ(form->Store.FileMemory(0, 1)->Parse, nullptr);
  EXPECT_EQ(Record(0, 1).Orientation.Label(0)[0], 'A');  // the cache is turned only in a copy

  v->ScrollBar1->SetPosition(1);
  for (int n : letters(Render(v))) EXPECT_EQ(n, 0);
}

// A cell of a printed 4 x 5 page: a long name in its upper left reaches the middle,
// where the top letter stands. The letters keep clear of the texts, as on screen
// (the top "A" was drawn over the name).
TEST_F(OverlayTest, PrintedLettersKeepClearOfTheTexts) {
  dicomfiles::Image image = GreyCt(512);
  image.patientName = "M\u00fcller-L\u00fcdenscheidt^J\u00fcrgen-Maximilian";
  LoadSeries(0, {image});
  TFORM_MAIN* v = Bare(402, 402, 1, 0);
  v->FShowText = 1;
  Record(0, 1).ZoomIncrement = PercentTo(60, 400);  // the image covers the cell: the texts stand on grey
  Record(0, 1).PrintDpi = 300;
  const auto print = [&](bool letters) {
    v->FShowOrientation = letters;
    v->FPrinting = 1;
    TBitmap cell;
    cell.SetPixelFormat(pf32bit);
    cell.SetSize(600, 690);
    v->RenderViewport(cell.Canvas()->Handle(), 1, 0, kRenderPrint);
    v->FPrinting = 0;
    return Snapshot(cell);
  };
  const QImage texts = print(false), both = print(true);
  ASSERT_GT(Count(texts, 280, 9, 320, 40, IsWhitish), 20);  // the name passes the middle
  // The letters are what the second print adds; none of it lies on a text or its halo.
  int letters = 0, onText = 0;
  QRect top;
  for (int y = 0; y < texts.height(); ++y)
    for (int x = 0; x < texts.width(); ++x) {
      if (both.pixel(x, y) == texts.pixel(x, y)) continue;
      ++letters;
      onText += !IsGrey(texts.pixel(x, y));
      if (y < texts.height() / 4) top |= QRect(x, y, 1, 1);
    }
  EXPECT_GT(letters, 4 * 50);
  EXPECT_EQ(onText, 0);
  // The top letter stays in the middle, below the name.
  EXPECT_GE(top.left(), 295);
  EXPECT_LE(top.right(), 335);
  EXPECT_GT(top.top(), 30);
}

// ---- buttons and badges ---------------------------------------------------------

TEST_F(OverlayTest, CtHasThreeButtonsAtTheRightEdgeCrOnlyTheSyncMarker) {
  dicomfiles::Image cr = GreyCt(512);
  cr.modality = "CR";
  LoadSeries(0, {GreyCt(512)});
  LoadSeries(2, {cr});
  TFORM_MAIN* v = Bare(402, 402, 1, 0);
  v->FShowButtons = 1;
  form->Store.SeriesRecords(0)->Linked = 1;
  form->Store.SeriesRecords(2)->Linked = 1;
  QImage p = Render(v);
  const int32_t x = p.width() - 12;
  // Select all (a CT series is a slice series): white box, black outline and cross.
  EXPECT_TRUE(IsWhitish(p.pixel(x - 4, 57 - 4)));
  EXPECT_TRUE(IsDark(p.pixel(x, 57 - 4)));
  EXPECT_TRUE(IsDark(p.pixel(x - 8, 57 - 4)));
  // The scout-line pen: one black stroke with its white companion.
  EXPECT_TRUE(IsDark(p.pixel(x + 1, 77 - 1)));
  EXPECT_TRUE(IsWhitish(p.pixel(x - 1, 77 - 1)));
  // The sync marker: a white disc.
  EXPECT_TRUE(IsWhitish(p.pixel(x - 6, 97)));
  EXPECT_TRUE(IsDark(p.pixel(x, 97 - 8)));

  v->FSeriesSlot = 2;
  p = Render(v);
  EXPECT_TRUE(IsGrey(p.pixel(x - 4, 57 - 4)));
  EXPECT_TRUE(IsGrey(p.pixel(x - 1, 77 - 1)));
  EXPECT_TRUE(IsWhitish(p.pixel(x - 6, 97)));
  // Not linked: no marker.
  form->Store.SeriesRecords(2)->Linked = 0;
  EXPECT_TRUE(IsGrey(Render(v).pixel(x - 6, 97)));
}

// ---- scale -----------------------------------------------------------------------

TEST_F(OverlayTest, ScaleBarAndLabelAtTheRightEdge) {
  LoadSeries(0, {GreyCt(512)});
  TFORM_MAIN* v = Bare(402, 402, 1, 0);
  v->FShowScale = 1;
  QImage p = Render(v);
  // 400 high: length 200 + 2, at x 382 from y 94.
  EXPECT_TRUE(IsWhitish(p.pixel(382, 200)));
  EXPECT_TRUE(IsWhitish(p.pixel(375, 94)));   // the top tick
  EXPECT_TRUE(IsWhitish(p.pixel(378, 195)));  // the middle tick, two thirds long
  EXPECT_TRUE(IsGrey(p.pixel(370, 195)));
  EXPECT_TRUE(IsDark(p.pixel(384, 200)));     // the halo
  // The label under the bar, right-aligned to the margin; seen by its halo
  // over the image, which ends at x 396.
  const QRect label = Box(p, 300, 299, 396, 320, IsDark);
  EXPECT_GT(label.width(), 15);
  EXPECT_GT(label.left(), 330);

  // Printing: a thicker bar further in, and no panel frame.
  Record(0, 1).Selected = Record(0, 1).Active = 1;
  TBitmap page;
  Fill(page, 400, clBlack);
  v->FPrinting = 1;
  v->RenderViewport(page.Canvas()->Handle(), 1, 0, kRenderPrint);
  v->FPrinting = 0;
  const QImage printed = Snapshot(page);
  EXPECT_TRUE(IsWhitish(printed.pixel(375, 200)));
  EXPECT_EQ(Count(printed, 373, 200, 379, 201, IsWhitish), 3);
  const QRgb frame = qRgb(GetRValue(colTmpRahmen), GetGValue(colTmpRahmen), GetBValue(colTmpRahmen));
  EXPECT_EQ(Count(printed, 1, 20, 2, 380, [&](QRgb c) { return c == frame; }), 0);

  // Without spacing, or switched off: none.
  Record(0, 1).PixelSpacing = 0;
  EXPECT_TRUE(IsGrey(Render(v).pixel(382, 200)));
  Record(0, 1).PixelSpacing = 0.5f;
  v->FShowScale = 0;
  EXPECT_TRUE(IsGrey(Render(v).pixel(382, 200)));
}

// ---- scout inset -----------------------------------------------------------------

class ScoutInsetTest : public OverlayTest {
protected:
  // A CT in slot 0 with count dark scouts of columns x rows in slot 1.
  TFORM_MAIN* WithScouts(int count, uint16_t columns, uint16_t rows) {
    LoadSeries(0, {GreyCt(512)});
    std::vector<dicomfiles::Image> scouts;
    for (int k = 0; k < count; ++k) {
      dicomfiles::Image scout = GreyCt(64, 60);
      scout.columns = columns;
      scout.rows = rows;
      scouts.push_back(scout);
    }
    LoadSeries(1, scouts);
    form->Store.SeriesRecords(0)->ScoutImage = 1;
    TFORM_MAIN* v = Bare(402, 402, 1, 0);
    v->FScoutInImage = 1;
    v->FShowButtons = 1;
    return v;
  }
  static bool IsScout(QRgb c) { return qRed(c) == qGreen(c) && qRed(c) > 5 && qRed(c) < 60; }
};

TEST_F(ScoutInsetTest, PortraitScoutUnderAStripWithItsButtons) {
  TFORM_MAIN* v = WithScouts(2, 64, 128);
  Record(0, 1).ScoutImages = {"1", "2"};
  const QImage p = Render(v);
  // 100 wide, 200 high, below a 16-pixel strip.
  EXPECT_TRUE(IsScout(p.pixel(50, 100)));
  EXPECT_TRUE(IsScout(p.pixel(95, 210)));
  EXPECT_TRUE(IsGrey(p.pixel(50, 222)));
  EXPECT_TRUE(IsGrey(p.pixel(106, 100)));
  EXPECT_TRUE(IsDark(p.pixel(10, 10)));
  // The outline: white dots over black at x = 2.
  EXPECT_GT(Count(p, 2, 30, 3, 200, [](QRgb c) { return c == qRgb(255, 255, 255); }), 40);
  // Close, previous and next boxes in the strip; the number in the middle one.
  const int32_t x0 = 50 - 22;
  EXPECT_FALSE(IsDark(p.pixel(100 - 17, 8)));
  EXPECT_FALSE(IsDark(p.pixel(x0, 8)));
  EXPECT_FALSE(IsDark(p.pixel(x0 + 45, 8)));
  // Boxes in the active scan line's colour (entry 252), the arrows blue (entry 251).
  EXPECT_EQ(p.pixel(x0, 8), qRgb(0, 255, 0));
  EXPECT_GT(Count(p, x0 + 30, 2, x0 + 45, 16, [](QRgb c) { return c == qRgb(0, 0, 255); }), 10);
  EXPECT_GT(Count(p, x0 + 16, 3, x0 + 30, 16, IsWhitish), 5);

  // The inset off: the "Scout" label in its place, white on black in a blue box.
  // Fault: the frame's own palette gave the reserved entries its near-white greys.
  v->FScoutInImage = 0;
  const QImage label = Render(v);
  EXPECT_FALSE(IsScout(label.pixel(50, 100)));
  EXPECT_EQ(label.pixel(20, 15), qRgb(0, 0, 0));
  EXPECT_EQ(label.pixel(2, 9), qRgb(0, 0, 255));
  EXPECT_EQ(label.pixel(47, 9), qRgb(0, 0, 255));
  EXPECT_GT(Count(label, 4, 2, 33, 16, [](QRgb c) { return c == qRgb(255, 255, 255); }), 10);
}

// The reserved entries are the layers' colours: the image's own pixels keep their greys.
TEST_F(OverlayTest, ImagePixelsInTheReservedEntriesKeepTheirOwnGreys) {
  LoadSeries(0, {GreyCt(512)});
  TFORM_MAIN* v = Bare(402, 402, 1, 0);
  TDisplayBitmap* frame = form->Store.FrameBitmaps(0, 1)->Frame(0);
  ASSERT_EQ(frame->BitsPerPixel, 8);
  for (const uint8_t value : {uint8_t{251}, uint8_t{254}}) {
    std::fill_n(frame->Data, static_cast<size_t>(frame->BytesPerLine) * static_cast<size_t>(frame->Height), value);
    const TDisplayColor c = frame->Colors[value];
    EXPECT_EQ(Render(v).pixel(200, 200), qRgb(c.Red, c.Green, c.Blue)) << int{value};
  }
}

TEST_F(ScoutInsetTest, AMeasuredValueWhosePlaceTheInsetCoversStandsBelowIt) {
  TFORM_MAIN* v = WithScouts(1, 64, 64);
  v->FFullRedraw = 1;
  // A distance from (40, 80) down to the right: its value's own place, 10 right
  // of and 20 above the first point, lies in the 100 x 116 corner of the inset.
  const TImageView view = MakeImageView(Record(0, 1), *form->Store.HeaderInfos(0, 1), v->ImagePanel(1)->Width(),
                                        v->ImagePanel(1)->Height());
  int32_t x1 = 40, y1 = 80, x2 = 150, y2 = 200;
  view.ToImage(x1, y1);
  view.ToImage(x2, y2);
  Record(0, 1).Annotations = {WriteAnnotationEntry(tlDistance, x1, y1, x2, y2, "12,34")};
  const QImage p = Render(v);
  // Seen by its colour, green over the grey image, beside the inset (the shorter
  // way out) and not below it.
  const auto green = [](QRgb c) { return qGreen(c) > qRed(c) + 40 && qGreen(c) > qBlue(c) + 40; };
  EXPECT_GT(Count(p, 100, 55, 300, 95, green), 20);
  EXPECT_EQ(Count(p, 45, 116, 100, 150, green), 0);
}

TEST_F(ScoutInsetTest, NumberAboveNineStandsThreePixelsFurtherLeft) {
  TFORM_MAIN* v = WithScouts(10, 64, 64);
  Record(0, 1).ScoutImages = {"1", "10"};
  const int32_t x0 = 50 - 22;
  const auto numberLeft = [&](int32_t j) {
    form->Store.SeriesRecords(0)->ScoutImage = j;
    return Box(Render(v), x0 + 16, 3, x0 + 30, 16, [](QRgb c) { return c == qRgb(255, 255, 255); }).left();
  };
  EXPECT_EQ(numberLeft(1) - numberLeft(10), 3);
  // With one candidate: no navigation, no number.
  Record(0, 1).ScoutImages = {"1"};
  EXPECT_EQ(Count(Render(v), x0 + 16, 3, x0 + 30, 16, IsWhitish), 0);
}

TEST_F(ScoutInsetTest, LandscapeScoutIsLowAndAMissingScoutImageShowsNoInset) {
  TFORM_MAIN* v = WithScouts(2, 128, 64);
  form->Store.SeriesRecords(0)->ScoutImage = 2;
  QImage p = Render(v);
  EXPECT_TRUE(IsScout(p.pixel(50, 16 + 45)));
  EXPECT_TRUE(IsGrey(p.pixel(50, 16 + 56)));
  // Fault: scout j itself must be there; image 1 of the scout slot is not enough.
  FreeDisplayBitmap(form->Store.FrameBitmaps(1, 2)->Frame(0));
  p = Render(v);
  EXPECT_TRUE(IsGrey(p.pixel(50, 40)));
}

// The sample medium's topogram covers 500 x 187.5 mm in 512 x 512 pixels: the inset
// shows it at that shape, on screen and on paper (it was drawn about square). Shown
// white, the topogram's extent is that of the white pixels.
TEST_F(ScoutInsetTest, TheSampleTopogramKeepsItsShapeOnScreenAndOnPaper) {
  ASSERT_EQ(RunProgram({XLUMO_SAMPLE_MEDIUM_TOOL, folder / "medium"}), 0);
  ASSERT_TRUE(dicomfiles::copyShownWhite(folder / "medium/CT/IM00000", folder / "topogram"));
  LoadSeries(0, {GreyCt(512)});
  form->Loader.LoadSeries(nullptr, 1, 0, {{folder / "topogram", false}});
  form->Store.SeriesRecords(0)->ScoutImage = 1;
  TFORM_MAIN* v = Bare(402, 402, 1, 0);
  v->FScoutInImage = 1;
  const double shape = 500 / 187.5;
  // The inset stands in the corner (on screen the panel's frame covers its first two
  // rows and columns).
  const auto inset = [](const QImage& p) {
    const QRect white =
        Box(p, 0, 0, p.width() / 2, p.height() / 2, [](QRgb c) { return (c & 0xFFFFFF) == 0xFFFFFF; });
    return QSize(white.right() + 1, white.bottom() + 1);
  };
  const QSize screen = inset(Render(v));
  EXPECT_EQ(screen.width(), 100);  // a quarter of the panel
  EXPECT_NEAR(double(screen.width()) / screen.height() / shape, 1.0, 0.02) << screen.height();

  TBitmap page;
  page.SetPixelFormat(pf32bit);
  page.SetSize(1000, 1200);
  v->FPrinting = 1;
  v->FPrinterFontHeight = 25;
  v->RenderViewport(page.Canvas()->Handle(), 1, 0, kRenderPrint);
  v->FPrinting = 0;
  const QSize printed = inset(Snapshot(page));
  EXPECT_EQ(printed.width(), 200);  // at most 200 wide
  EXPECT_NEAR(double(printed.width()) / printed.height() / shape, 1.0, 0.02) << printed.height();
}

TEST(ScoutInsetSize, WidthAQuarterOfThePanelAndHeightByTheBitmapsShape) {
  struct Case {
    const char* axis;
    int32_t panel, bitmapWidth, bitmapHeight, panelHeight, size;
  };
  for (const Case& c : {Case{"x", 1000, 512, 512, 500, 200}, Case{"x", 400, 512, 512, 400, 100},
                        Case{"y", 400, 512, 256, 400, 50},
                        // Fault: a scout taller than wide divided by 0.
                        Case{"y", 400, 512, 1024, 400, 200}, Case{"y", 400, 300, 1000, 400, 333},
                        Case{"x", 0, 512, 512, 400, 0}, Case{"y", 400, 512, 0, 400, 0},
                        Case{"x", 400, 512, 512, -1, 0}})
    EXPECT_EQ(TFORM_MAIN::ScoutInsetSize(c.axis, c.panel, c.bitmapWidth, c.bitmapHeight, c.panelHeight), c.size)
        << c.axis << " " << c.panel << " " << c.bitmapWidth << "x" << c.bitmapHeight;
}

TEST(SwapDecimalSeparators, DropsBlanksAndExchangesPointAndComma) {
  EXPECT_EQ(TFORM_MAIN::SwapDecimalSeparators("1.234,5 mm"), "1,234.5mm");
  EXPECT_EQ(TFORM_MAIN::SwapDecimalSeparators(" 12 "), "12");
  EXPECT_EQ(TFORM_MAIN::SwapDecimalSeparators(""), "");
}

// ---- histogram, palette bar, frames, drag marker --------------------------------

TEST_F(OverlayTest, HistogramOfACtShowsItsGreyLevelsAsBars) {
  LoadSeries(0, {GreyCt(512)});
  TFORM_MAIN* v = Bare(402, 402, 1, 0);
  v->FShowHistogram = 1;
  const QImage p = Render(v);
  uint32_t counts[256] = {};
  ASSERT_EQ(DisplayBitmapHistogram(form->Store.FrameBitmaps(0, 1)->Frame(0), counts, 256), kBitmapOk);
  const int32_t top = static_cast<int32_t>(std::max_element(counts + 20, counts + 216) - counts);
  const int32_t x0 = (400 - 256) / 2, base = 400 - 50;
  // The highest bar reaches 50 pixels up; an empty level stays white.
  EXPECT_TRUE(IsDark(p.pixel(x0 + top, base - 48)));
  EXPECT_TRUE(IsDark(p.pixel(x0 + top, base - 2)));
  ASSERT_EQ(counts[60], 0u);
  EXPECT_TRUE(IsWhitish(p.pixel(x0 + 60, base - 20)));
  EXPECT_EQ(p.pixel(x0 + 18, base - 20), qRgb(0x80, 0x80, 0x80));  // the border
}

TEST_F(OverlayTest, PaletteBarShowsTheSelectedPaletteAndTheImagesOwnColours) {
  LoadSeries(0, {GreyCt(512)});
  TFORM_MAIN* v = Bare(602, 402, 1, 0);  // the bar over the black margin
  v->FShowPaletteBar = 1;
  v->FStandardPalette = 0;
  v->FCustomPalColors = {0xFF0000, 0xFF0000, 0xFF0000, 0x0000FF};  // blue throughout
  const auto blue = [](QRgb c) { return c == qRgb(0, 0, 255); };
  QImage p = Render(v);
  // 400 high: y0 220, 120 rows.
  EXPECT_TRUE(blue(p.pixel(27, 280)));
  // Row 280 shows entry 128 or 130 (every other entry of 256 on 120 rows).
  const TDisplayColor* own = form->Store.FrameBitmaps(0, 1)->Frame(0)->Colors;
  EXPECT_TRUE(p.pixel(42, 280) == qRgb(own[130].Red, own[130].Green, own[130].Blue) ||
              p.pixel(42, 280) == qRgb(own[128].Red, own[128].Green, own[128].Blue));
  EXPECT_TRUE(IsWhitish(p.pixel(20, 280)));  // the frame's white line
  // Fault: the strip stays inside its frame.
  EXPECT_EQ(Count(p, 21, 342, 35, 360, blue), 0);
  // A target 100 high: one row.
  TFORM_MAIN* low = Bare(202, 102, 1, 0);
  low->FShowPaletteBar = 1;
  low->FStandardPalette = 0;
  low->FCustomPalColors = v->FCustomPalColors;
  p = Render(low);
  EXPECT_EQ(Count(p, 21, 0, 35, 100, blue), 14);
}

struct FrameCase {
  const char* name;
  int32_t state;
  int dotted;  // 0 solid black, 1 dots of colTmpRahmen, 2 white dots
};
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class FrameKinds : public testing::TestWithParam<FrameCase> {};

TEST_P(FrameKinds, OutlinedFrameOverABlackOutline) {
  TBitmap b;
  Fill(b, 40, clGray);
  TFORM_MAIN::DrawFrameRectOutlined(b.Canvas()->Handle(), 5, 5, 30, 30, GetParam().state);
  const QImage p = Snapshot(b);
  const QRgb frame = qRgb(GetRValue(colTmpRahmen), GetGValue(colTmpRahmen), GetBValue(colTmpRahmen));
  const int dots = Count(p, 5, 6, 6, 29, [&](QRgb c) { return c == frame; });
  const int whites = Count(p, 5, 6, 6, 29, [](QRgb c) { return c == qRgb(255, 255, 255); });
  const int blacks = Count(p, 5, 6, 6, 29, IsDark);
  EXPECT_EQ(dots > 5, GetParam().dotted == 1);
  EXPECT_EQ(whites > 5, GetParam().dotted == 2);
  EXPECT_GT(blacks, 5);
  if (GetParam().dotted == 0) {
    EXPECT_EQ(blacks, 23);
  }
  EXPECT_TRUE(IsGrey(p.pixel(4, 15)) && IsGrey(p.pixel(15, 15)));
}

INSTANTIATE_TEST_SUITE_P(Table, FrameKinds,
                         testing::Values(FrameCase{"kind0_black", 0, 0}, FrameCase{"kind1_active", 1, 1},
                                         FrameCase{"kind2_selected_black", 2, 0}, FrameCase{"kind3_both", 3, 1},
                                         FrameCase{"kind4_white_dots", 4, 2}, FrameCase{"minus_one_black", -1, 0}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(OverlayTest, PanelFrameFollowsSelectionAndIsLeftOutWhenPrinting) {
  LoadSeries(0, {GreyCt(512)});
  TFORM_MAIN* v = Bare(402, 402, 1, 0);
  const QRgb frame = qRgb(GetRValue(colTmpRahmen), GetGValue(colTmpRahmen), GetBValue(colTmpRahmen));
  const auto dots = [&](const QImage& p) { return Count(p, 1, 20, 2, 380, [&](QRgb c) { return c == frame; }); };
  Record(0, 1).Selected = Record(0, 1).Active = 1;
  EXPECT_GT(dots(Render(v)), 40);
  Record(0, 1).Selected = Record(0, 1).Active = 0;
  const QImage plain = Render(v);
  EXPECT_EQ(dots(plain), 0);
  EXPECT_TRUE(IsDark(plain.pixel(1, 200)) && IsDark(plain.pixel(0, 200)));
}

TEST_F(OverlayTest, WindowDragMarkerCirclesTheStartPoint) {
  LoadSeries(0, {GreyCt(512)});
  TFORM_MAIN* v = Bare(402, 402, 1, 0);
  v->FDragStartX = 200;
  v->FDragStartY = 150;
  v->FWindowDrag = 1;
  QImage p = Render(v);
  EXPECT_TRUE(IsWhitish(p.pixel(208, 150)));
  EXPECT_TRUE(IsDark(p.pixel(185, 150)));
  EXPECT_TRUE(IsDark(p.pixel(200, 150)));  // the small circles in the middle
  v->FMagnifierDrag = 1;
  p = Render(v);
  EXPECT_TRUE(IsGrey(p.pixel(208, 150)));
  v->FMagnifierDrag = v->FWindowDrag = 0;
  v->FDragStartX = v->FDragStartY = -1;
}

TEST_F(OverlayTest, RendersWithEveryLayerLeaveNoGdiObjectBehind) {
  LoadSeries(0, {GreyCt(512)});
  LoadSeries(1, {GreyCt(64, 60), GreyCt(64, 60)});
  form->Store.SeriesRecords(0)->ScoutImage = 1;
  form->Store.SeriesRecords(0)->Linked = 1;
  form->Store.SeriesRecords(0)->EdgeEnhance = 1;
  Record(0, 1).ScoutImages = {"1", "2"};
  TFORM_MAIN* v = MakeViewport(402, 402, 1, 0);
  v->FShowHistogram = v->FShowPaletteBar = 1;
  v->FDragStartX = v->FDragStartY = 100;
  v->FWindowDrag = 1;
  v->RedrawViewport();
  const DWORD before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  for (int k = 0; k < 40; ++k) {
    v->FStandardPalette = k % 2;
    v->FScoutInImage = k % 3 != 0;
    v->FPrinting = k % 4 == 0;
    v->RedrawViewport();
  }
  v->FPrinting = 0;
  v->FWindowDrag = 0;
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), before);
}

}  // namespace
