#pragma once
// A main window whose viewport calls are recorded, with its store and the real
// rendering library, and helpers that load DICOM series written in code and
// make viewports on Qt's offscreen platform.
#include "AnnotationState.h"
#include "Dicom.h"
#include "DicomFiles.h"
#include "FormTables.h"
#include "MonitorList.h"
#include "Settings.h"
#include "TApplication.h"
#include "TBitmap.h"
#include "TImage.h"
#include "TNEWDATAFORM.h"
#include "TListView.h"
#include "TPicture.h"
#include "TScreen.h"
#include "ViewerFlags.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

class ViewportDataform : public TNEWDATAFORM {
public:
  using TNEWDATAFORM::TNEWDATAFORM;
  void ClearViewportSelection() override { calls.push_back("clear selection"); }
  IViewport* GetCurrentViewport() override { return current; }
  void SyncLinkedViewports(int32_t Slot, double SliceLocation) override {
    calls.push_back("sync " + std::to_string(Slot) + " " + std::to_string(static_cast<int>(SliceLocation)));
  }
  void ReapplyBlendSlider() override {
    calls.push_back("blend");
    if (blend) TNEWDATAFORM::ReapplyBlendSlider();
  }
  void NotifyFrameChanged(int32_t Slot, int32_t Image, int32_t Frame, int32_t Flag) override {
    calls.push_back("frame " + std::to_string(Slot) + " " + std::to_string(Image) + " " + std::to_string(Frame) +
                    " " + std::to_string(Flag));
  }
  void ApplyWindowToImage(int32_t Slot, int32_t Image, int32_t Centre, int32_t Width) override {
    calls.push_back("window " + std::to_string(Slot) + " " + std::to_string(Image) + " " + std::to_string(Centre) +
                    " " + std::to_string(Width));
    if (realWindow) TNEWDATAFORM::ApplyWindowToImage(Slot, Image, Centre, Width);
  }
  void PropagateMouseMove(IViewport* Origin) override {
    calls.push_back(Origin ? "propagate from a viewport" : "propagate");
  }
  // As the coordinator does for the viewports the test names.
  void ResetAllTools() override {
    calls.push_back("reset tools");
    for (IViewport* v : shown) v->SetTool(0);
    if (!shown.empty()) shown.front()->ResetAnnotationState();
  }
  void RefreshImageInViewports(int32_t Slot, int32_t Image, int32_t FullRedraw) override {
    calls.push_back("refresh " + std::to_string(Slot) + " " + std::to_string(Image) + " " + std::to_string(FullRedraw));
    for (IViewport* v : shown)
      if (v->SeriesSlot() == Slot) v->RedrawViewport();
  }
  void RepaintLinkedViewports() override { calls.push_back("repaint linked"); }
  void SyncBlendScroll(IViewport* Viewport) override {
    calls.push_back("sync blend");
    if (blend) TNEWDATAFORM::SyncBlendScroll(Viewport);
  }
  int32_t CheckForUpdate() override {
    calls.push_back("update check");
    return updateResult;
  }
  std::vector<std::string> calls;
  IViewport* current = nullptr;
  // The viewports the coordinator walks.
  std::vector<IViewport*> shown;
  int32_t updateResult = -5;
  bool blend = false;  // the compare tool really blends and follows the scroll
  bool realWindow = false;  // a window given to an image is really applied
};

// The viewports that a scout repaint walks.
struct ViewportList : ILoadSink {
  std::vector<ILoadViewport*> viewports;
  std::vector<ILoadViewport*> Viewports() override { return viewports; }
  void ProcessMessages() override {}
};

// A grey CT slice: stored values 100 .. 106 along each row, shown as greys
// about 120 to 135.
inline dicomfiles::Image GreyCt(uint16_t size, int32_t value = 100) {
  dicomfiles::Image image;
  image.rows = image.columns = size;
  image.value = value;
  image.centre = "103";
  image.width = "100";
  return image;
}

inline bool IsBlack(QRgb c) { return (c & 0xFFFFFF) == 0; }
inline bool IsGrey(QRgb c) { return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) > 40 && qRed(c) < 220; }

class ViewportTest : public testing::Test {
protected:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The bare viewport reads qorbo.ini: never the user's own.
    setenv("XDG_CONFIG_HOME", (folder.Path() + "/config").c_str(), 1);
    Application->Initialize();
    SetCursorFolder(XLUMO_DATA_DIR "/cursors");
    form = new ViewportDataform(nullptr);
    NEWDATAFORM = form;
    ASSERT_EQ(form->Store.AllocStore(), kStoreOk);
    ASSERT_TRUE(form->RenderLib.LoadRenderLibrary(XLUMO_BIN_DIR, "CalyxorV.dll"));
    form->RenderLib.BindEntries();
    form->RenderLib.WireStore(form->Store);
    form->Loader.SetSink(&sink);
    savedSmoothOn = SmoothOn;
    savedAsync = RedrawScoutsAsynchrone;
    savedLinear = UseLinearInter;
    RedrawScoutsAsynchrone = false;
  }
  void TearDown() override {
    viewports.clear();
    form->Loader.SetSink(nullptr);
    NEWDATAFORM = nullptr;
    delete form;
    SmoothOn = savedSmoothOn;
    RedrawScoutsAsynchrone = savedAsync;
    UseLinearInter = savedLinear;
    KeepScoutLines = false;
  }

  // Writes the images and loads them into the slot as one series.
  void LoadSeries(int32_t slot, const std::vector<dicomfiles::Image>& images) {
    std::vector<TLoadRow> rows;
    for (const dicomfiles::Image& image : images) {
      const std::string path = folder / ("im" + std::to_string(files++) + ".dcm");
      ASSERT_TRUE(dicomfiles::write(image, path));
      rows.push_back({path, false});
    }
    form->Loader.LoadSeries(nullptr, slot, 0, rows);
    ASSERT_EQ(form->Store.SeriesRecords(slot)->ImageCount, static_cast<int32_t>(images.size()));
  }
  std::string PathOf(int32_t slot, int32_t image) { return form->Store.FrameBitmaps(slot, image)->Path; }
  TImageRecord& Record(int32_t slot, int32_t image) { return *form->Store.ImageRecords(slot, image); }

  // A viewport placed at (left, top) of the desktop, shown as its creators do:
  // the first show, then the placement.
  template <class T = TFORM_MAIN>
  T* MakeViewport(int32_t width, int32_t height, int32_t layout, int32_t slot, int32_t left = 0, int32_t top = 0) {
    auto* v = new T(nullptr, 1, 1, left, top, width, height);
    viewports.emplace_back(v);
    v->FSeriesSlot = slot;
    v->FLayout = layout;
    v->Show();
    v->FormShow(v);
    return v;
  }

  static QImage PanelImage(TFORM_MAIN* v, int32_t n) { return v->ImagePanel(n)->Picture()->Bitmap()->Image().copy(); }
  static QImage Grab(TFORM_MAIN* v) {
    Application->ProcessMessages();
    return v->Widget()->grab().toImage();
  }
  // Distinct colours along a row between two columns.
  static size_t ColoursInRow(const QImage& image, int32_t y, int32_t x0, int32_t x1) {
    std::set<QRgb> colours;
    for (int32_t x = x0; x < x1; ++x) colours.insert(image.pixel(x, y));
    return colours.size();
  }

  dicomfiles::TempFolder folder;
  int files = 0;
  ViewportDataform* form = nullptr;
  ViewportList sink;
  std::vector<std::unique_ptr<TForm>> viewports;
  float savedSmoothOn = 200;
  bool savedAsync = true;
  bool savedLinear = true;
};

// Viewports driven by mouse and keys: the viewer's interaction state starts at
// rest, and every test leaves it so.
class InteractionTest : public ViewportTest {
protected:
  void SetUp() override {
    ViewportTest::SetUp();
    RestInteraction();
  }
  void TearDown() override {
    RestInteraction();
    SetMouseButtonSource(nullptr);
    ControlTable.fill(nullptr);
    ViewportTable.fill(nullptr);
    MonitorCount = 0;
    ViewportTest::TearDown();
  }
  static void RestInteraction() {
    CurrentTool = tlNormal;
    AnnotationState.Reset();
    AnnotationState.Slot = AnnotationState.Image = -1;
    AnnotationState.Panel = AnnotationState.SnapshotPanel = nullptr;
    AnnotationState.Snapshot.reset();
    AnnotationState.SnapshotPending = false;
  }
  // A size x size viewport of the slot, painted, with the keyboard focus, among
  // the viewports the coordinator walks.
  TFORM_MAIN* ShowViewport(int32_t slot, int32_t layout, int32_t size) {
    TFORM_MAIN* v = MakeViewport(size, size, layout, slot);
    v->UpdateScrollBar();
    v->RedrawViewport();
    v->FocusOutline->SetFocus();
    form->shown.push_back(v);
    return v;
  }
};
