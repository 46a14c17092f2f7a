// The 3D view: the calls it makes of a recording stand-in library, and the pictures the
// real RERAZ.so draws through its render window.
#include "TD3D_FORM.h"

#include "D3DTestSupport.h"
#include "Mystd.h"
#include "TPanel.h"
#include "UiTestHelpers.h"

#include <cmath>

namespace {

// Checks the 3D view either by comparing a library's text log with the exact calls expected, or by
// measuring pixels grabbed from the view. MakeView builds and sizes a view, and ShowView must come
// before GrabRender, because the render window appears with the first showing. Several tests clear
// the recorder once the view is built, so the log holds just the calls of the step under test.
// Where a test needs images, LoadSlices puts them in the store before AddSeriesSlot hands them to
// a 3D slot.
class D3DView : public D3DSeriesTest {
protected:
  std::unique_ptr<TD3D_FORM> MakeView(const std::string& library, int32_t width = 320, int32_t height = 240) {
    auto view = std::make_unique<TD3D_FORM>(nullptr, library);
    view->SetBounds(0, 0, width, height);
    return view;
  }
  static void ShowView(TD3D_FORM& view) {
    view.Show();
    view.FormShow(&view);
    Application->ProcessMessages();
  }
  static QImage GrabRender(TD3D_FORM& view) {
    view.FRenderWindow->Repaint();
    Application->ProcessMessages();
    return view.FRenderWindow->Widget()->grab().toImage();
  }
};

TEST_F(D3DView, RecordsCarryTheStoreBitmapsTheGeometryAndOneSelectedFlag) {
  LoadSlices(0, 3);
  TFORM_MAIN* v = MakeViewport(200, 200, 1, 0);
  v->FStandardPalette = 0;
  auto view = MakeView(standIn("full"));
  const Recorder rec(standIn("full"));
  rec.clear();
  view->AddSeriesSlot(0, 0, v);
  ASSERT_EQ(rec.count(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    const TMPRImageRecord r = rec.record(i);
    // The store numbers a slot's images from 1 and the records count from 0, hence i + 1.
    EXPECT_EQ(r.Bitmap, form->Store.FrameBitmaps(0, i + 1)->Frame(0));
    EXPECT_NE(r.Palette, nullptr);
    EXPECT_FLOAT_EQ(r.ImagePosition[2], float(i));
    EXPECT_FLOAT_EQ(r.ImageOrientation[4], 1.0f);
    EXPECT_FLOAT_EQ(r.PixelSpacing[0], 1.0f);
    // Sent to 3D slot 0, the series has its first record marked; sent to slot 1 below, it has
    // none.
    EXPECT_EQ(r.Selected, i == 0 ? 1 : 0);
  }
  // With a standard palette chosen the records carry no palette of their own, where value 0 gave
  // them one.
  v->FStandardPalette = 1;
  view->AddSeriesSlot(0, 1, v);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rec.record(i).Selected, 0);
    EXPECT_EQ(rec.record(i).Palette, nullptr);
  }
  // In the AddSeries lines the second number is the slice count and the last one the 3D slot.
  EXPECT_EQ(rec.calls(), "AddSeries 68 3 0\nGetOrientation 0\nAddSeries 68 3 1\nGetOrientation 1\n");
  view->AddSeriesSlot(0, 3, v);  // no such 3D slot
  EXPECT_EQ(rec.calls(), "AddSeries 68 3 0\nGetOrientation 0\nAddSeries 68 3 1\nGetOrientation 1\n");
}

TEST_F(D3DView, ARefillRemovesTheOldSeriesAndFreeingRemovesEachFilledSlotOnce) {
  LoadSlices(0, 2);
  auto view = MakeView(standIn("full"));
  const Recorder rec(standIn("full"));
  view->AddSeriesSlot(0, 0, nullptr);
  rec.clear();
  view->AddSeriesSlot(0, 0, nullptr);
  // The removal has to precede the new AddSeries, since both address slot 0.
  EXPECT_EQ(rec.calls(), "RemoveSeries 0\nAddSeries 68 2 0\nGetOrientation 0\n");
  rec.clear();
  view->FreeSeriesSlots();
  // The first call marks the slots as empty, so the second adds nothing to the log.
  view->FreeSeriesSlots();
  EXPECT_EQ(rec.calls(), "RemoveSeries 0\n");
}

TEST_F(D3DView, ReconstructionsTakeTheLibrarysCountEvenZero) {
  auto view = MakeView(standIn("full"));
  const Recorder rec(standIn("full"));
  rec.clear();
  rec.setOptCount(0);
  // The coronal stack goes to slot 1 and the sagittal one to slot 2. A count of 0 still reaches
  // the library, with a null array, and is followed by a question for the orientation.
  view->ReconstructCoronal();
  EXPECT_EQ(rec.calls(), "GetOptImageCount 2\nReconstructCor null 0 1\nGetOrientation 1\n");
  rec.clear();
  rec.setOptCount(5);
  view->ReconstructSagittal();  // a positive result asks nothing more
  EXPECT_EQ(rec.calls(), "GetOptImageCount 3\nReconstructSag array 5 2\n");
  rec.clear();
  // A negative count is passed on as 0 with a null array. RemoveSeries 1 comes first because the
  // earlier coronal call left slot 1 filled, even with no images.
  rec.setOptCount(-3);
  view->ReconstructCoronal();
  EXPECT_EQ(rec.calls(), "GetOptImageCount 2\nRemoveSeries 1\nReconstructCor null 0 1\nGetOrientation 1\n");
}

TEST_F(D3DView, TwoShowingsInitialiseTheLibraryOnce) {
  auto view = MakeView(standIn("full"));
  const Recorder rec(standIn("full"));
  rec.clear();
  ShowView(*view);
  ShowView(*view);
  // Position 0 means that the log begins with these calls; more may follow. The next search starts
  // at 1, past this InitD3D, to find a second one.
  EXPECT_EQ(rec.calls().find("InitD3D 320x240\nGetFeatures\nRenderScene\n"), 0u) << rec.calls();
  EXPECT_EQ(rec.calls().find("InitD3D", 1), std::string::npos);
  ASSERT_NE(view->FRenderWindow, nullptr);
  EXPECT_EQ(view->FRenderWindow->Caption(), "D3DViewport");
  EXPECT_EQ(view->FRenderWindow->Width(), 320);
  rec.clear();
  view->Place(0, 0, 400, 300);
  EXPECT_EQ(rec.calls(), "NewD3DWindowsize 400x300\n");
}

TEST_F(D3DView, ALibraryWithoutAnEntryIsListedOnceAndLeftAlone) {
  ScriptedMessageBoxes boxes;
  auto view = MakeView(standIn("missing"));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Fehler");
  EXPECT_EQ(boxes.boxes[0].text.find("GetProcAddress failed RERAZ.DLL: "), 0u);
  EXPECT_NE(boxes.boxes[0].text.find("SelectPalette\t\t: 0x0 "), std::string::npos);
  EXPECT_EQ(view->FLibraryPresent, 0);
  // With FLibraryPresent at 0, adding a series and showing the view must leave the count of boxes
  // at one.
  view->AddSeriesSlot(0, 0, nullptr);
  ShowView(*view);
  EXPECT_EQ(boxes.boxes.size(), 1u);
  auto absent = MakeView("/nonexistent/RERAZ.so");
  EXPECT_EQ(absent->FLibrary, nullptr);
  EXPECT_EQ(boxes.boxes.size(), 1u);  // a missing library says nothing here
}

// The side panel at the right carries the raised white "3D MPR" over its gradient
// until the first showing puts the render window over the whole view.
TEST_F(D3DView, TheModeLabelOfTheSidePanelLiesUnderTheRenderWindow) {
  auto view = MakeView("/nonexistent/RERAZ.so", 640, 480);
  EXPECT_EQ(view->D3DMenu->BoundsRect(), TRect(640 - 186, 0, 640, 480));
  EXPECT_EQ(view->APP_STATUS->Caption(), "3D MPR");
  // Counts exact colour matches with the alpha bits masked off; right and bottom are exclusive.
  const auto count = [](const QImage& shown, const TRect& r, QRgb colour) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += (shown.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
  };
  TRect label = view->APP_STATUS->BoundsRect();
  // The label's bounds are relative to the side panel, so the panel's left edge is added to get
  // view coordinates.
  OffsetRect(&label, view->D3DMenu->Left(), 0);
  Application->ProcessMessages();
  const QImage before = view->Widget()->grab().toImage();
  EXPECT_GT(count(before, label, 0xFFFFFF), 100);
  // Sunken: a black copy up and left of the caption, a silver one down and right.
  EXPECT_GT(count(before, label, 0x000000), 10);
  EXPECT_GT(count(before, label, 0xC0C0C0), 10);
  EXPECT_EQ(before.pixel(640 - 186, 470) & 0xFFFFFF, 0x1C3737u);  // the gradient's dialog colour
  ShowView(*view);
  ASSERT_NE(view->FRenderWindow, nullptr);
  EXPECT_EQ(view->FRenderWindow->BoundsRect(), TRect(0, 0, 640, 480));
  EXPECT_EQ(count(view->Widget()->grab().toImage(), label, 0xFFFFFF), 0);
}

TEST_F(D3DView, PatientTextsAreCutOnACharacterBoundary) {
  LoadSlices(0, 1);
  THeaderInfo* h = form->Store.HeaderInfos(0, 1);
  std::string last(120, 'a');
  last += "\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC";  // ü x 4 crosses byte 127
  std::strcpy(h->LastName, last.c_str());
  std::strcpy(h->FirstName, "Jo");
  std::strcpy(h->BirthDate, "01.02.1960");
  auto view = MakeView(standIn("full"));
  const Recorder rec(standIn("full"));
  rec.clear();
  view->SendPatientData(0);
  // 120 letters and three two-byte characters make 126 bytes. The fourth would end at 128, so it
  // is dropped whole and the first name finds no room.
  EXPECT_EQ(rec.calls(), "SetPatientData " + std::string(120, 'a') + "\xC3\xBC\xC3\xBC\xC3\xBC|01.02.1960|" +
                             h->StudyDate + "\n");
}

TEST_F(D3DView, TheRealLibraryDrawsTheSeriesIntoTheRenderWindow) {
  LoadSlices(0, 24);
  PaintBall(0, 24);
  auto view = MakeView(std::string(XLUMO_BIN_DIR) + "/RERAZ.so", 256, 256);
  ASSERT_EQ(view->FLibraryPresent, 1);
  ShowView(*view);
  view->AddSeriesSlot(0, 0, nullptr);
  view->Library().SetPalette(1);
  view->Library().SetMode(2);
  QImage mip = GrabRender(*view);
  // The 32 mm square fills 256 pixels: the ball's centre (20.5, 12.5) mm lands at (164, 100).
  double sx = 0, sy = 0, n = 0;
  for (int y = 0; y < mip.height(); ++y)
    for (int x = 0; x < mip.width(); ++x)
      if (qGreen(mip.pixel(x, y)) > 150) {
        // Sums the positions of bright pixels; their mean is the centre of the ball as drawn.
        sx += x;
        sy += y;
        ++n;
      }
  ASSERT_GT(n, 100);
  EXPECT_NEAR(sx / n, 164, 2);
  EXPECT_NEAR(sy / n, 100, 2);
  view->Library().SetMode(1);
  const QImage mpr = GrabRender(*view);
  EXPECT_NE(mpr, mip);
  // In this mode the axial picture takes a quarter of the window, so the centre moves from (164,
  // 100) to (82, 50).
  EXPECT_GT(qGreen(mpr.pixel(164 / 2, 100 / 2)), 150);  // the axial cell shows the ball
  view->Library().SetPalette(4);
  view->Library().SetMode(2);
  const QImage coloured = GrabRender(*view);
  const QRgb centre = coloured.pixel(164, 100);
  EXPECT_GT(qRed(centre), qBlue(centre));
  // Another view drawing the scene does not leave this one black.
  auto other = MakeView(std::string(XLUMO_BIN_DIR) + "/RERAZ.so", 128, 128);
  ShowView(*other);
  GrabRender(*other);
  // The first view must repaint to exactly the same picture after the second has drawn at another
  // size.
  EXPECT_EQ(GrabRender(*view), coloured);
  view->FreeSeriesSlots();
}

}  // namespace
