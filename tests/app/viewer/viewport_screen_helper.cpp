// Shows one image, with the overlay layouts of the program folder, in a
// viewport at desktop (100, 100) on the X server of the environment and writes
// a grab of the whole screen:
//   viewport_screen_helper IMAGE.dcm SHOT.png
// With a localizer and more slices, the slices (IMAGE.dcm the first and the
// active one) go to a viewport at (10, 90) and the localizer, showing their
// scout lines, to one at (330, 90), each 300 x 300:
//   viewport_screen_helper IMAGE.dcm SHOT.png LOCALIZER.dcm [SLICE.dcm...]
// With "compare SECOND.dcm" it shows the compare tool instead, the first image
// in its first viewport and the second in its second:
//   viewport_screen_helper IMAGE.dcm SHOT.png compare SECOND.dcm
// Run under xvfb-session by the viewer's screen tests.
#include "Blendf.h"
#include "Dicom.h"
#include "FormTables.h"
#include "OverlayLayoutFile.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Settle() {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 700) Application->ProcessMessages();
}

int ShowCompareTool(TNEWDATAFORM* form, const char* second, const char* shot) {
  form->RenderLib.BindPlatformEntries();
  form->Loader.LoadSeries(nullptr, 2, 0, {{second, false}});
  auto* tool = new TBlendForm(nullptr);
  ControlTable[16] = tool;
  TBlendForm::CompareViewport(1)->FSeriesSlot = 0;
  TBlendForm::CompareViewport(2)->FSeriesSlot = 2;
  tool->Show();
  Settle();
  const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(shot, "PNG");
  // In the order of the main window's shut-down: the compare viewports, then the tool.
  for (size_t entry : {21, 22, 16}) {
    TForm* window = ControlTable[entry];
    if (!window) continue;
    window->Close();
    ControlTable[entry] = nullptr;
    delete window;
  }
  (void)tool;
  NEWDATAFORM = nullptr;
  delete form;
  return saved ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: viewport_screen_helper IMAGE.dcm SHOT.png [LOCALIZER.dcm [SLICE.dcm...] | compare SECOND.dcm]\n");
    return 2;
  }
  const bool compare = argc == 5 && std::string(argv[3]) == "compare";
  const bool scout = argc > 3 && !compare;
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  Application->Initialize(argc, argv);
  auto* form = new TNEWDATAFORM(nullptr);
  NEWDATAFORM = form;
  if (form->Store.AllocStore() != kStoreOk || !form->RenderLib.LoadRenderLibrary(XLUMO_BIN_DIR, "CalyxorV.dll"))
    return 3;
  form->RenderLib.BindEntries();
  form->RenderLib.WireStore(form->Store);
  ReadOverlayLayouts(XLUMO_BIN_DIR "/overlay.ini", form->Store.OverlayLayouts);
  if (compare) {
    form->Loader.LoadSeries(nullptr, 0, 0, {{argv[1], false}});
    return ShowCompareTool(form, argv[4], argv[2]);
  }
  std::vector<TLoadRow> slices{{argv[1], false}};
  for (int k = 4; k < argc; ++k) slices.push_back({argv[k], false});
  form->Loader.LoadSeries(nullptr, 0, 0, slices);
  const auto show = [](int32_t slot, int32_t left, int32_t top, int32_t width, int32_t height) {
    auto* viewport = new TFORM_MAIN(nullptr, 1, 1, left, top, width, height);
    viewport->FSeriesSlot = slot;
    viewport->Show();
    viewport->FormShow(viewport);
    return viewport;
  };
  TFORM_MAIN* viewport = scout ? show(0, 10, 90, 300, 300) : show(0, 100, 100, 400, 300);
  TFORM_MAIN* localizer = nullptr;
  if (scout) {
    form->Loader.LoadSeries(nullptr, 2, 0, {{argv[3], false}});
    form->Store.SeriesRecords(2)->ScoutSeries = 1;
    form->Store.ScoutRefSlot = 0;
    form->Store.ScoutRefImage = 1;
    localizer = show(2, 330, 90, 300, 300);
    localizer->RedrawViewport();
  }
  viewport->RedrawViewport();
  Settle();
  const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(argv[2], "PNG");
  delete localizer;
  delete viewport;
  NEWDATAFORM = nullptr;
  delete form;
  return saved ? 0 : 4;
}
