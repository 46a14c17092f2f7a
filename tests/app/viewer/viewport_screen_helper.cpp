// Shows one image in a viewport at desktop (100, 100) on the X server of the
// environment and writes a grab of the whole screen: viewport_screen_helper
// IMAGE.dcm SHOT.png. With "compare SECOND.dcm" after them it shows the compare
// tool instead, the first image in its first viewport and the second in its
// second. Run under xvfb-run by the viewer's screen tests.
#include "Blendf.h"
#include "Dicom.h"
#include "FormTables.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <string>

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
  delete tool;
  NEWDATAFORM = nullptr;
  delete form;
  return saved ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
  const bool compare = argc == 5 && std::string(argv[3]) == "compare";
  if (argc != 3 && !compare) {
    std::fprintf(stderr, "usage: viewport_screen_helper IMAGE.dcm SHOT.png [compare SECOND.dcm]\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  Application->Initialize(argc, argv);
  auto* form = new TNEWDATAFORM(nullptr);
  NEWDATAFORM = form;
  if (form->Store.AllocStore() != kStoreOk || !form->RenderLib.LoadRenderLibrary(XLUMO_BIN_DIR, "CalyxorV.dll"))
    return 3;
  form->RenderLib.BindEntries();
  form->RenderLib.WireStore(form->Store);
  form->Loader.LoadSeries(nullptr, 0, 0, {{argv[1], false}});
  if (compare) return ShowCompareTool(form, argv[4], argv[2]);

  auto* viewport = new TFORM_MAIN(nullptr, 1, 1, 100, 100, 400, 300);
  viewport->FSeriesSlot = 0;
  viewport->Show();
  viewport->FormShow(viewport);
  viewport->RedrawViewport();
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 700) Application->ProcessMessages();
  const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(argv[2], "PNG");
  delete viewport;
  NEWDATAFORM = nullptr;
  delete form;
  return saved ? 0 : 4;
}
