#pragma once
// What the screen helpers share: on the X server of the environment, the main
// window with the real rendering library, one image loaded into slot 0 and a
// viewport at desktop (100, 100), 400 x 300, that shows it.
#include "Dicom.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdlib>
#include <string>

// Lets the events flow for a while, sleeping between them.
inline void PumpFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  QTimer wake;
  wake.start(1);
  while (clock.elapsed() < ms) Application->HandleMessage();
}

class TScreenViewport {
public:
  TScreenViewport(int argc, char** argv, const char* image) {
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    Application->Initialize(argc, argv);
    Form = new TNEWDATAFORM(nullptr);
    NEWDATAFORM = Form;
    if (Form->Store.AllocStore() != kStoreOk || !Form->RenderLib.LoadRenderLibrary(XLUMO_BIN_DIR, "CalyxorV.dll"))
      return;
    Form->RenderLib.BindEntries();
    Form->RenderLib.WireStore(Form->Store);
    Form->Loader.LoadSeries(nullptr, 0, 0, {{image, false}});
    Viewport = new TFORM_MAIN(nullptr, 1, 1, 100, 100, 400, 300);
    Viewport->FSeriesSlot = 0;
    Viewport->Show();
    Viewport->FormShow(Viewport);
    Viewport->RedrawViewport();
  }
  ~TScreenViewport() {
    delete Viewport;
    NEWDATAFORM = nullptr;
    delete Form;
  }
  TScreenViewport(const TScreenViewport&) = delete;
  TScreenViewport& operator=(const TScreenViewport&) = delete;

  // A grab of the whole screen, as PNG.
  static bool SaveScreen(const char* path) { return QGuiApplication::primaryScreen()->grabWindow(0).save(path, "PNG"); }

  TNEWDATAFORM* Form = nullptr;
  TFORM_MAIN* Viewport = nullptr;  // null when the rendering library did not load
};
