// Shows the overlay editor on the X server of the environment with the layout CT of
// the user folder's overlay.ini loaded and one item added at the centre, and writes a
// grab of the whole screen: overlay_screen_helper SHOT.png. Run under xvfb-run by the
// editor's screen test.
#include "CustomizeOverlayForm.h"
#include "QVLanguage.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"
#include "TStrings.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: overlay_screen_helper SHOT.png\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  Application->Initialize(argc, argv);
  QVLanguage language("Deutsch", XLUMO_BIN_DIR "/qvlanguage.dat");
  CurrentLanguage = &language;
  auto* dataform = new TNEWDATAFORM(nullptr);
  NEWDATAFORM = dataform;
  TCustomizeOverlayForm* editor = TCustomizeOverlayForm::ShowNew(nullptr);
  const int index = editor->LayoutList->Items()->IndexOf("CT");
  if (index < 0) return 3;
  editor->LayoutList->SetItemIndex(index);
  editor->LoadLayout();
  editor->GroupEdit->SetText("0x0008");
  editor->ElementEdit->SetText("0x0060");
  editor->DescEdit->SetText("Mitte");
  editor->AddItem();
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 700) Application->ProcessMessages();
  const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(argv[1], "PNG");
  delete editor;
  NEWDATAFORM = nullptr;
  delete dataform;
  CurrentLanguage = nullptr;
  return saved ? 0 : 4;
}
