// The keys, the wheel and the scrolling of a viewport: what they unload,
// toggle and select, and which slice or frame the panels show afterwards.
#include "ViewportTestSupport.h"

#include "IPrintPage.h"
#include "QVLanguage.h"
#include "TPanel.h"
#include "TScrollBar.h"
#include "TTimer.h"
#include "UiTestHelpers.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

// Thirty slices of grey level 8 x slice number, 0.5 mm pixels, shown with a
// window that keeps the stored values as greys.
std::vector<dicomfiles::Image> Slices(int count, uint16_t size = 32) {
  std::vector<dicomfiles::Image> slices;
  for (int n = 1; n <= count; ++n) {
    dicomfiles::Image image;
    image.rows = image.columns = size;
    image.pixels.assign(size_t{size} * size, static_cast<uint16_t>(8 * n));
    image.signedPixels = false;
    image.centre = "128";
    image.width = "256";
    image.instanceNumber = std::to_string(n);
    image.sopUid = "1.2.826.0.1.3680043.9.7433.9.1." + std::to_string(n);
    slices.push_back(image);
  }
  return slices;
}

// A print dialog as the viewer reaches it.
class FakePrintDialog : public TForm, public IPrintPage {
public:
  FakePrintDialog() : TForm(nullptr) {}
  std::vector<IViewport*> PageViewports() override { return page; }
  bool PageVisible() const override { return visible; }
  void UpdatePageCount() override { calls.push_back("count pages"); }
  void ResetSeriesPage() override { calls.push_back("reset series page"); }
  std::vector<IViewport*> page;
  bool visible = true;
  std::vector<std::string> calls;
};

class KeysTest : public InteractionTest {
protected:
  TFORM_MAIN* Show(int32_t slot, int32_t layout, int32_t size = 202) { return ShowViewport(slot, layout, size); }
  static void Key(TFORM_MAIN* v, int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    SendKey(v->FocusOutline, qtKey, QString(), mods);
  }
  static void Wheel(TFORM_MAIN* v, int delta) { SendWheel(v->ImagePanel(1), 20, 20, delta); }
  // Lets the scroll timer repaint.
  static void Settle(TFORM_MAIN* v) {
    PumpUntil([&] { return !v->ScrollTimer->Enabled(); }, 5000);
  }
  // The stored grey at the panel's centre, as 8 x slice number.
  static int32_t SliceShown(TFORM_MAIN* v, int32_t panel = 1) {
    const QImage p = PanelImage(v, panel);
    return static_cast<int32_t>(std::lround(qRed(p.pixel(p.width() / 2, p.height() / 2)) / 8.0));
  }
};

// ---- panels and images -------------------------------------------------------

TEST_F(KeysTest, PanelsImagesAndTheActiveImage) {
  LoadSeries(0, Slices(7));
  TFORM_MAIN* v = Show(0, 5);
  v->UpdateScrollBar();
  v->ScrollBar1->SetPosition(1);
  EXPECT_EQ(v->ImageOfPanel(v->ImagePanel(1)), 3);
  EXPECT_EQ(v->ImageOfPanel(v->ImagePanel(4)), 6);
  EXPECT_EQ(v->ImageOfPanel(v), -1);  // the form of a forwarded move
  EXPECT_EQ(v->ImageOfPanel(v->PAN_IMG_BACK), -1);
  EXPECT_EQ(v->PanelOfImage(4), 2);
  EXPECT_EQ(v->PanelOfImage(2), -1);
  EXPECT_EQ(v->PanelOfImage(7), -1);  // panel 5 is hidden in a 2 x 2 grid
  for (int32_t k = 1; k <= 7; ++k) Record(0, k).Active = 0;
  EXPECT_EQ(v->ActiveImage(), -1);
  Record(0, 5).Active = 1;
  EXPECT_EQ(v->ActiveImage(), 5);
  v->DrawImageInPanel(21, 3);  // no such panel
  v->DrawImageInPanel(1, 8);   // no such image
  v->DrawImageInPanel(1, 3);
  EXPECT_EQ(SliceShown(v), 3);
}

// ---- the key table -----------------------------------------------------------

TEST_F(KeysTest, EscapeResetsEveryViewportsToolAndF10ReportsNoUpdate) {
  LoadSeries(0, Slices(1));
  TFORM_MAIN* a = Show(0, 1);
  TFORM_MAIN* b = Show(0, 1);
  a->SetTool(tlAngle);
  b->SetTool(tlAngle);
  AnnotationState.FirstPoint = POINT{5, 5};
  Key(a, Qt::Key_Escape);
  EXPECT_NE(std::find(form->calls.begin(), form->calls.end(), "reset tools"), form->calls.end());
  EXPECT_EQ(b->ImagePanel(1)->Cursor(), 22);
  EXPECT_FALSE(AnnotationState.Pending());

  ScriptedMessageBoxes boxes;
  form->updateResult = -5;
  Key(a, Qt::Key_F10);
  EXPECT_TRUE(boxes.boxes.empty());
  form->updateResult = -10;
  Key(a, Qt::Key_F10);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Kein neues Update verfügbar");
  EXPECT_EQ(boxes.boxes[0].caption, "xLumo - Online Update");
  // Fault guarded: with the update switched off, F10 told of a check that never ran.
  QVLanguage language("Deutsch", XLUMO_DATA_DIR "/qvlanguage.dat");
  CurrentLanguage = &language;
  form->updateResult = -15;
  Key(a, Qt::Key_F10);
  CurrentLanguage = nullptr;
  ASSERT_EQ(boxes.boxes.size(), 2u);
  // It also says what is missing.
  EXPECT_EQ(boxes.boxes[1].text.rfind("Das Online-Update ist nicht eingerichtet.\n\nEs fehlen UpServer und UpdateKey "
                                      "(Abschnitt [WebPortal], gelesen aus ",
                                      0),
            0u)
      << boxes.boxes[1].text;
  EXPECT_EQ(boxes.boxes[1].caption, "xLumo - Online Update");
}

TEST_F(KeysTest, CtrlDeleteFreesTheSeriesAndOnlyAnEvenSlotsScouts) {
  LoadSeries(2, Slices(2));
  LoadSeries(3, Slices(1));
  LoadSeries(4, Slices(1));
  TFORM_MAIN* v = Show(2, 1);
  FakePrintDialog dialog;
  ControlTable[17] = &dialog;
  v->FPrintPage = 1;
  Key(v, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(v->FSeriesSlot, kEmptySlot);
  EXPECT_FALSE(form->Store.IsSeriesSlotUsed(2));
  EXPECT_FALSE(form->Store.IsSeriesSlotUsed(3));
  EXPECT_EQ(dialog.calls, std::vector<std::string>{"count pages"});
  EXPECT_TRUE(IsBlack(PanelImage(v, 1).pixel(100, 100)));

  LoadSeries(3, Slices(1));
  v->FSeriesSlot = 3;
  Key(v, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_FALSE(form->Store.IsSeriesSlotUsed(3));
  EXPECT_TRUE(form->Store.IsSeriesSlotUsed(4));  // another series
  // While loading, nothing is unloaded.
  v->FSeriesSlot = 4;
  v->FLoading = 1;
  Key(v, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_TRUE(form->Store.IsSeriesSlotUsed(4));
}

TEST_F(KeysTest, CtrlUNeedsAnActiveImageAndCtrlSLinksTheSeries) {
  LoadSeries(0, Slices(3));
  TFORM_MAIN* v = Show(0, 1);
  for (int32_t k = 1; k <= 3; ++k) Record(0, k).Active = 0;
  Key(v, Qt::Key_U, Qt::ControlModifier);
  EXPECT_EQ(form->Store.SeriesRecords(0)->ImageCount, 3);
  Record(0, 2).Active = 1;
  Key(v, Qt::Key_U, Qt::ControlModifier);
  EXPECT_EQ(form->Store.SeriesRecords(0)->ImageCount, 2);
  EXPECT_TRUE(v->FForceScoutLines);
  EXPECT_EQ(v->FSeriesSlot, 0);

  const uint8_t linked = form->Store.SeriesRecords(0)->Linked;
  Key(v, Qt::Key_S, Qt::ControlModifier);
  EXPECT_NE(form->Store.SeriesRecords(0)->Linked, linked);
  Key(v, Qt::Key_S);  // without Ctrl: nothing
  EXPECT_NE(form->Store.SeriesRecords(0)->Linked, linked);
}

TEST_F(KeysTest, CtrlDUnloadsEverySeriesFromTheMonitorsTheCompareToolAndThePrintPage) {
  LoadSeries(0, Slices(2));
  LoadSeries(2, Slices(2));
  TFORM_MAIN* monitor = Show(0, 5);
  TFORM_MAIN* compare = Show(2, 5);
  TFORM_MAIN* pageViewport = Show(2, 1);
  TFORM_MAIN* seriesPage = Show(2, 1);
  MonitorCount = 1;
  ViewportTable[0] = monitor;
  ControlTable[21] = compare;
  FakePrintDialog dialog;
  dialog.page = {pageViewport, seriesPage};
  ControlTable[17] = &dialog;
  ControlTable[23] = seriesPage;
  Key(monitor, Qt::Key_D, Qt::ControlModifier);
  EXPECT_FALSE(form->Store.IsSeriesSlotUsed(0));
  EXPECT_FALSE(form->Store.IsSeriesSlotUsed(2));
  for (TFORM_MAIN* v : {monitor, compare, pageViewport, seriesPage}) EXPECT_EQ(v->FSeriesSlot, kEmptySlot);
  EXPECT_EQ(compare->FLayout, 1);
  EXPECT_EQ(pageViewport->FLayout, 1);
  EXPECT_EQ(dialog.calls, std::vector<std::string>{"reset series page"});
  EXPECT_TRUE(IsBlack(PanelImage(monitor, 1).pixel(50, 50)));
}

TEST_F(KeysTest, FunctionKeysToggleThePaletteBarAndThePaletteAndF4FillsTheFirstBitmap) {
  TFORM_MAIN* v = Show(kEmptySlot, 1);
  Key(v, Qt::Key_F4);  // no series: nothing to fill, nothing breaks
  LoadSeries(0, Slices(1));
  v->FSeriesSlot = 0;
  const uint8_t bar = v->FShowPaletteBar, palette = v->FStandardPalette;
  Key(v, Qt::Key_F11);
  Key(v, Qt::Key_F9);
  EXPECT_NE(v->FShowPaletteBar, bar);
  EXPECT_NE(v->FStandardPalette, palette);
  v->FCustomPalColors = {0x000000, 0x00FF00, 0x0000FF, 0xFF0000};
  Key(v, Qt::Key_F4);
  const TDisplayBitmap* frame = form->Store.FrameBitmaps(0, 1)->Frame(0);
  ASSERT_EQ(frame->BitsPerPixel, 8);
  // Entry 200 lies between the middle (green) and the end (red); the grey table
  // had 200, 200, 200 there.
  EXPECT_EQ(frame->Colors[200].Blue, 0x00);
  EXPECT_GT(frame->Colors[200].Red, 100);
  EXPECT_GT(frame->Colors[200].Green, 50);
}

// ---- arrows ------------------------------------------------------------------

TEST_F(KeysTest, ArrowsWithoutAnActiveImageStartAtTheFirstRow) {
  LoadSeries(0, Slices(7));
  TFORM_MAIN* v = Show(0, 5);
  v->UpdateScrollBar();
  const auto none = [&] {
    for (int32_t k = 0; k <= 7; ++k)
      if (TImageRecord* r = form->Store.ImageRecords(0, k)) r->Active = 0;
  };
  none();
  Key(v, Qt::Key_Right);
  EXPECT_EQ(v->ActiveImage(), 1);
  EXPECT_EQ(ScrollDirection, 1);
  none();
  Key(v, Qt::Key_Down);
  EXPECT_EQ(v->ActiveImage(), 2);  // the last of the first row
  none();
  Key(v, Qt::Key_Up);
  Key(v, Qt::Key_Left);
  EXPECT_EQ(v->ActiveImage(), -1);
  EXPECT_FALSE(form->Store.ImageRecords(0, 0)->Active);
  EXPECT_EQ(ScrollDirection, 2);
  // The last row: down keeps the active image.
  Record(0, 7).Active = 1;
  EXPECT_EQ(v->MoveActiveImage(VK_DOWN), -1);
  EXPECT_EQ(v->ActiveImage(), 7);
  EXPECT_EQ(v->MoveActiveImage(VK_RIGHT), 0);
  EXPECT_EQ(v->ActiveImage(), 7);
}

TEST_F(KeysTest, ArrowDownBelowThePageScrollsToTheNextSlice) {
  LoadSeries(0, Slices(30));
  TFORM_MAIN* v = Show(0, 1);
  v->UpdateScrollBar();
  for (int32_t k = 1; k <= 30; ++k) Record(0, k).Active = k == 1;
  EXPECT_EQ(SliceShown(v), 1);
  Key(v, Qt::Key_Down);
  Settle(v);
  EXPECT_EQ(v->ScrollBar1->Position(), 1);
  EXPECT_EQ(v->ActiveImage(), 2);
  EXPECT_EQ(SliceShown(v), 2);
  Key(v, Qt::Key_Up);
  Settle(v);
  EXPECT_EQ(SliceShown(v), 1);
  // A grid without columns moves nothing.
  v->FLayout = 4;
  EXPECT_EQ(v->MoveActiveImage(VK_DOWN), 0);
  v->ApplyScrollPosition();
}

TEST_F(KeysTest, ScrollingKeepsTheActiveImageOnThePage) {
  LoadSeries(0, Slices(9));
  TFORM_MAIN* v = Show(0, 5);
  v->UpdateScrollBar();
  for (int32_t k = 1; k <= 9; ++k) Record(0, k).Active = k == 1;
  // Scrolled two rows down: image 1 lies above, its column of the first row
  // (image 5) takes the mark.
  v->ScrollBar1->SetPosition(2);
  v->ApplyScrollPosition();
  EXPECT_EQ(v->ActiveImage(), 5);
  // Back to the top: image 5 lies below; the same column of the last row.
  v->ScrollBar1->SetPosition(0);
  v->ApplyScrollPosition();
  EXPECT_EQ(v->ActiveImage(), 3);
  // On the page it stays.
  v->ApplyScrollPosition();
  EXPECT_EQ(v->ActiveImage(), 3);
}

// ---- the wheel ---------------------------------------------------------------

TEST_F(KeysTest, AWheelNotchStepsOneSliceAndPartsOfNotchesAddUp) {
  LoadSeries(0, Slices(30));
  TFORM_MAIN* v = Show(0, 1);
  v->UpdateScrollBar();
  for (int32_t k = 1; k <= 30; ++k) Record(0, k).Active = k == 1;
  LastScrollTick = 0;
  Wheel(v, -60);  // half a notch: nothing moves yet
  EXPECT_EQ(ScrollDirection, 2);
  EXPECT_NE(LastScrollTick, 0u);
  EXPECT_EQ(v->ScrollBar1->Position(), 0);
  Wheel(v, -60);  // the other half
  Settle(v);
  EXPECT_EQ(v->ScrollBar1->Position(), 1);
  EXPECT_EQ(SliceShown(v), 2);
  Wheel(v, -120);
  Wheel(v, -240);
  Settle(v);
  EXPECT_EQ(v->ScrollBar1->Position(), 4);
  EXPECT_EQ(SliceShown(v), 5);
  // A part kept in one direction is dropped when the wheel turns back.
  Wheel(v, -60);
  Wheel(v, 60);
  EXPECT_EQ(ScrollDirection, 1);
  EXPECT_EQ(v->ScrollBar1->Position(), 4);
  Wheel(v, 120);
  Settle(v);
  EXPECT_EQ(v->ScrollBar1->Position(), 3);
  EXPECT_EQ(SliceShown(v), 4);
  // Only the viewport with the keyboard focus listens.
  TFORM_MAIN* other = Show(0, 1);
  other->UpdateScrollBar();
  Wheel(v, -120);
  EXPECT_EQ(v->ScrollBar1->Position(), 3);
}

TEST_F(KeysTest, TheWheelRunsThroughTheFramesBeforeThePage) {
  dicomfiles::Image clip = Slices(1)[0];
  clip.frames = 3;
  clip.pixels.clear();
  for (uint16_t f = 1; f <= 3; ++f) clip.pixels.insert(clip.pixels.end(), size_t{32} * 32, static_cast<uint16_t>(8 * 10 * f));
  std::vector<dicomfiles::Image> images = Slices(2);
  images.insert(images.begin(), clip);
  images[1].sopUid += ".b";
  LoadSeries(0, images);
  TFORM_MAIN* v = Show(0, 1);
  v->UpdateScrollBar();
  for (int32_t k = 1; k <= 3; ++k) Record(0, k).Active = k == 1;
  ASSERT_EQ(Record(0, 1).FrameCount, 3);
  EXPECT_EQ(SliceShown(v), 10);
  Wheel(v, -120);
  Settle(v);
  EXPECT_EQ(Record(0, 1).CurrentFrame, 1);
  EXPECT_EQ(v->ScrollBar1->Position(), 0);
  EXPECT_EQ(SliceShown(v), 20);
  Wheel(v, -120);
  Settle(v);
  EXPECT_EQ(SliceShown(v), 30);
  Wheel(v, -120);  // at the last frame: the page moves on
  Settle(v);
  EXPECT_EQ(Record(0, 1).CurrentFrame, 2);
  EXPECT_EQ(v->ScrollBar1->Position(), 1);
}

// Fault guarded: after an image whose file went, the wheel stuck on its panel and the
// arrow keys showed it for several presses.
TEST_F(KeysTest, TheWheelAndTheKeysStepPastAMissingImage) {
  std::vector<TLoadRow> rows;
  for (const dicomfiles::Image& slice : Slices(5)) {
    rows.push_back({folder / ("slice" + std::to_string(rows.size() + 1) + ".dcm"), false});
    ASSERT_TRUE(dicomfiles::write(slice, rows.back().FileName));
  }
  ASSERT_TRUE(std::filesystem::remove(rows[1].FileName));
  form->Loader.LoadSeries(nullptr, 0, 0, rows);
  ASSERT_EQ(form->Store.SeriesRecords(0)->ImageCount, 5);
  TFORM_MAIN* v = Show(0, 1);
  v->UpdateScrollBar();
  for (int32_t k = 1; k <= 5; ++k) Record(0, k).Active = k == 1;
  // The slice the panel shows, 0 for the red panel of a missing image.
  const auto shown = [&] {
    Settle(v);
    const QImage p = PanelImage(v, 1);
    const QRgb top = p.pixel(p.width() / 2, 2);
    return qRed(top) > 200 && qGreen(top) < 40 ? 0 : SliceShown(v);
  };
  const auto steps = [&](const std::function<void()>& step, int count) {
    std::vector<int32_t> seen;
    for (int k = 0; k < count; ++k) {
      step();
      seen.push_back(shown());
    }
    return seen;
  };
  using Seen = std::vector<int32_t>;
  EXPECT_EQ(steps([&] { Wheel(v, -120); }, 5), (Seen{0, 3, 4, 5, 5}));
  EXPECT_EQ(steps([&] { Wheel(v, 120); }, 5), (Seen{4, 3, 0, 1, 1}));
  EXPECT_EQ(steps([&] { Key(v, Qt::Key_Right); }, 4), (Seen{0, 3, 4, 5}));
  EXPECT_EQ(steps([&] { Key(v, Qt::Key_Left); }, 4), (Seen{4, 3, 0, 1}));
  // The wheel and the keys alike: the key goes on from where the wheel left.
  Wheel(v, -120);
  EXPECT_EQ(shown(), 0);
  EXPECT_EQ(v->ActiveImage(), 2);
  Key(v, Qt::Key_Right);
  EXPECT_EQ(shown(), 3);
}

// Fault guarded: on a row of panels, the wheel stuck at the series' end when the last
// row held fewer images than the row has panels.
TEST_F(KeysTest, TheWheelComesBackFromAPartlyFilledLastRow) {
  LoadSeries(0, Slices(5));
  TFORM_MAIN* v = Show(0, 2);  // one row of two panels
  v->UpdateScrollBar();
  for (int32_t k = 1; k <= 5; ++k) Record(0, k).Active = k == 2;
  for (int k = 0; k < 2; ++k) {
    Wheel(v, -120);
    Settle(v);
  }
  EXPECT_EQ(v->ScrollBar1->Position(), 2);
  EXPECT_EQ(v->ActiveImage(), 5);
  EXPECT_EQ(SliceShown(v, 1), 5);
  Wheel(v, 120);
  Settle(v);
  EXPECT_EQ(v->ScrollBar1->Position(), 1);
  EXPECT_EQ(SliceShown(v, 1), 3);
  EXPECT_EQ(v->ActiveImage(), 3);
}

TEST_F(KeysTest, TheMagnifierFactorStaysWithinItsLimits) {
  LoadSeries(0, Slices(1));
  TFORM_MAIN* v = Show(0, 1);
  v->FMagnifierDrag = 1;
  const float saved = MagnifierFactor;
  MagnifierFactor = 2.0f;
  Wheel(v, 120);
  EXPECT_FLOAT_EQ(MagnifierFactor, 2.2f);
  MagnifierFactor = 17.0f;
  Wheel(v, 120);
  EXPECT_FLOAT_EQ(MagnifierFactor, 17.0f);
  MagnifierFactor = 1.3f;
  Wheel(v, -360);  // one step whatever the delta
  EXPECT_FLOAT_EQ(MagnifierFactor, 1.3f);
  MagnifierFactor = saved;
}

}  // namespace
