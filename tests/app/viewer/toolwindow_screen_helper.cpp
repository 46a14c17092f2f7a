// Shows the viewer's tool windows at fixed places of the X server of the
// environment and writes a grab of the whole screen:
//   toolwindow_screen_helper SHOT.png
// The window presets at (20, 20), the cine window at (320, 20), the magnifier at
// (580, 20), the smoothing window at (320, 400), the preset editor at (620, 400),
// the user palette at (860, 400) and the compare tool at (1200, 20). Run under
// xvfb-session by the tool windows' screen test.
#include "Blendf.h"
#include "Cine.h"
#include "Custpal.h"
#include "Cwchange.h"
#include "Cwform.h"
#include "Lupeform.h"
#include "Smooth.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdlib>
#include <memory>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  Application->Initialize(argc, argv);
  auto* form = new TNEWDATAFORM(nullptr);
  NEWDATAFORM = form;
  form->RenderLib.BindPlatformEntries();
  std::vector<std::unique_ptr<TForm>> windows;
  const auto place = [&](TForm* window, int left, int top) {
    windows.emplace_back(window);
    window->Show();
    // After the first show, which may centre the window.
    window->SetBounds(left, top, window->Width(), window->Height());
  };
  place(new TChangeCWForm(nullptr), 20, 20);
  place(new TCineForm(nullptr), 320, 20);
  place(new TChangeMagGlasForm(nullptr), 580, 20);
  place(new TSmoothForm(nullptr), 320, 400);
  place(new TChangeCWFormSave(nullptr), 620, 400);
  place(new TCustomPal(nullptr), 860, 400);
  place(new TBlendForm(nullptr), 1200, 20);
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 1000) Application->ProcessMessages();
  const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(argv[1], "PNG");
  windows.clear();
  NEWDATAFORM = nullptr;
  delete form;
  return saved ? 0 : 1;
}
