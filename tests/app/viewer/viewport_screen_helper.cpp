// Shows one image, with the overlay layouts of the program folder, in a
// viewport at desktop (100, 100) on the X server of the
// environment and writes a grab of the whole screen: viewport_screen_helper
// IMAGE.dcm SHOT.png. Run under xvfb-run by the viewport's screen test.
#include "Dicom.h"
#include "OverlayLayoutFile.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: viewport_screen_helper IMAGE.dcm SHOT.png\n");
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
  ReadOverlayLayouts(XLUMO_BIN_DIR "/overlay.ini", form->Store.OverlayLayouts);
  form->Loader.LoadSeries(nullptr, 0, 0, {{argv[1], false}});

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
