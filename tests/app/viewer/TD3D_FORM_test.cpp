// The 3D view: the calls it makes of a recording stand-in library, and the pictures the
// real RERAZ.so draws through its render window.
#include "TD3D_FORM.h"

#include "UiTestHelpers.h"
#include "ViewportTestSupport.h"

#include <dlfcn.h>

#include <cmath>

namespace {

std::string standIn(const char* variant) {
  return std::string(XLUMO_TEST_BIN_DIR) + "/reraz_" + variant + "/RERAZ.so";
}

// The stand-in's record of calls (the module the view loaded: dlopen gives the same one).
struct Recorder {
  void* module;
  explicit Recorder(const std::string& path) : module(dlopen(path.c_str(), RTLD_NOW)) {}
  ~Recorder() {
    if (module) dlclose(module);
  }
  template <class F>
  F entry(const char* name) const {
    return reinterpret_cast<F>(dlsym(module, name));
  }
  std::string calls() const { return entry<const char* (*)()>("RecordedCalls")(); }
  void clear() const { entry<void (*)()>("ClearRecordedCalls")(); }
  int32_t count() const { return entry<int32_t (*)()>("RecordedRecordCount")(); }
  TMPRImageRecord record(int32_t i) const { return *entry<const TMPRImageRecord* (*)(int32_t)>("RecordedRecord")(i); }
  void setOptCount(int16_t n) const { entry<void (*)(int16_t)>("SetOptImageCount")(n); }
};

class D3DView : public ViewportTest {
protected:
  // A series of slices 1 mm apart along z, 32 x 32 pixels of 1 mm.
  void LoadSlices(int32_t slot, int32_t count) {
    std::vector<dicomfiles::Image> images;
    for (int32_t i = 0; i < count; ++i) {
      dicomfiles::Image image = GreyCt(32);
      image.sopUid += "." + std::to_string(i);
      image.instanceNumber = std::to_string(i + 1);
      image.position = "0\\0\\" + std::to_string(i);
      image.pixelSpacing = "1\\1";
      images.push_back(image);
    }
    LoadSeries(slot, images);
  }
  // Paints a bright ball at (20, 12) in the middle slices, dim elsewhere, into frame 0 of
  // every image of the slot.
  void PaintBall(int32_t slot, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      TDisplayBitmap* b = form->Store.FrameBitmaps(slot, i + 1)->Frame(0);
      ASSERT_TRUE(b && b->Data && b->BitsPerPixel == 8);
      for (int32_t y = 0; y < b->Height; ++y)
        for (int32_t x = 0; x < b->Width; ++x) {
          const double dx = x - 20, dy = y - 12, dz = i - count / 2.0;
          b->Data[size_t(b->Height - 1 - y) * b->BytesPerLine + x] = dx * dx + dy * dy + dz * dz < 36 ? 220 : 10;
        }
    }
  }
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
    EXPECT_EQ(r.Bitmap, form->Store.FrameBitmaps(0, i + 1)->Frame(0));
    EXPECT_NE(r.Palette, nullptr);
    EXPECT_FLOAT_EQ(r.ImagePosition[2], float(i));
    EXPECT_FLOAT_EQ(r.ImageOrientation[4], 1.0f);
    EXPECT_FLOAT_EQ(r.PixelSpacing[0], 1.0f);
    EXPECT_EQ(r.Selected, i == 0 ? 1 : 0);
  }
  v->FStandardPalette = 1;
  view->AddSeriesSlot(0, 1, v);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rec.record(i).Selected, 0);
    EXPECT_EQ(rec.record(i).Palette, nullptr);
  }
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
  EXPECT_EQ(rec.calls(), "RemoveSeries 0\nAddSeries 68 2 0\nGetOrientation 0\n");
  rec.clear();
  view->FreeSeriesSlots();
  view->FreeSeriesSlots();
  EXPECT_EQ(rec.calls(), "RemoveSeries 0\n");
}

TEST_F(D3DView, ReconstructionsTakeTheLibrarysCountEvenZero) {
  auto view = MakeView(standIn("full"));
  const Recorder rec(standIn("full"));
  rec.clear();
  rec.setOptCount(0);
  view->ReconstructCoronal();
  EXPECT_EQ(rec.calls(), "GetOptImageCount 2\nReconstructCor null 0 1\nGetOrientation 1\n");
  rec.clear();
  rec.setOptCount(5);
  view->ReconstructSagittal();  // a positive result asks nothing more
  EXPECT_EQ(rec.calls(), "GetOptImageCount 3\nReconstructSag array 5 2\n");
  rec.clear();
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
  view->AddSeriesSlot(0, 0, nullptr);
  ShowView(*view);
  EXPECT_EQ(boxes.boxes.size(), 1u);
  auto absent = MakeView("/nonexistent/RERAZ.so");
  EXPECT_EQ(absent->FLibrary, nullptr);
  EXPECT_EQ(boxes.boxes.size(), 1u);  // a missing library says nothing here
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
  EXPECT_EQ(GrabRender(*view), coloured);
  view->FreeSeriesSlots();
}

}  // namespace
