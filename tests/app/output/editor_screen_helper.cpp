// Shows the print-template editor on the X server of the environment with the
// shipped template "Scout mit Serie" loaded and its first viewport selected, and
// writes a grab of the whole screen: editor_screen_helper SHOT.png. The user folder
// (XDG_CONFIG_HOME) must hold vorlagen.ini. Run under xvfb-run by the editor's
// screen test.
#include "CustomizeViewportForm.h"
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
    std::fprintf(stderr, "usage: editor_screen_helper SHOT.png\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  Application->Initialize(argc, argv);
  QVLanguage language("Deutsch", XLUMO_DATA_DIR "/qvlanguage.dat");
  CurrentLanguage = &language;
  auto* dataform = new TNEWDATAFORM(nullptr);
  NEWDATAFORM = dataform;
  auto* editor = new TCustomizeViewportForm(nullptr);
  editor->Show();
  const int index = editor->TemplateList->Items()->IndexOf("Scout mit Serie");
  if (index < 0) return 3;
  editor->TemplateList->SetItemIndex(index);
  editor->LoadTemplate();
  editor->PageMouseDown(editor->PageImage, mbLeft, TShiftState(), 100, 40);
  editor->PageMouseUp(editor->PageImage, mbLeft, TShiftState(), 100, 40);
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
