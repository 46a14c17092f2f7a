// Shows one of the layout editors on the X server of the environment and writes a
// grab of the whole screen: editor_screen_helper EDITOR SHOT.png, EDITOR being
//   template: the print-template editor with the shipped template "Scout mit Serie"
//             loaded and its first viewport selected (the user folder holds vorlagen.ini);
//   overlay:  the overlay editor with the layout CT loaded and an item "Mitte" added
//             at the centre (the user folder holds overlay.ini).
// Run under xvfb-session by the editors' screen tests.
#include "CustomizeOverlayForm.h"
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
#include <string>

namespace {

// The shown editor, or null when its fixture is missing.
TForm* ShowTemplateEditor() {
  auto* editor = new TCustomizeViewportForm(nullptr);
  editor->Show();
  const int index = editor->TemplateList->Items()->IndexOf("Scout mit Serie");
  if (index < 0) return nullptr;
  editor->TemplateList->SetItemIndex(index);
  editor->LoadTemplate();
  editor->PageMouseDown(editor->PageImage, mbLeft, TShiftState(), 100, 40);
  editor->PageMouseUp(editor->PageImage, mbLeft, TShiftState(), 100, 40);
  return editor;
}

TForm* ShowOverlayEditor() {
  TCustomizeOverlayForm* editor = TCustomizeOverlayForm::ShowNew(nullptr);
  const int index = editor->LayoutList->Items()->IndexOf("CT");
  if (index < 0) return nullptr;
  editor->LayoutList->SetItemIndex(index);
  editor->LoadLayout();
  editor->GroupEdit->SetText("0x0008");
  editor->ElementEdit->SetText("0x0060");
  editor->DescEdit->SetText("Mitte");
  editor->AddItem();
  return editor;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string which = argc == 3 ? argv[1] : "";
  if (which != "template" && which != "overlay") {
    std::fprintf(stderr, "usage: editor_screen_helper template|overlay SHOT.png\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  Application->Initialize(argc, argv);
  QVLanguage language("Deutsch", XLUMO_DATA_DIR "/qvlanguage.dat");
  CurrentLanguage = &language;
  auto* dataform = new TNEWDATAFORM(nullptr);
  NEWDATAFORM = dataform;
  TForm* editor = which == "template" ? ShowTemplateEditor() : ShowOverlayEditor();
  if (!editor) return 3;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 700) Application->ProcessMessages();
  const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(argv[2], "PNG");
  delete editor;
  NEWDATAFORM = nullptr;
  delete dataform;
  CurrentLanguage = nullptr;
  return saved ? 0 : 4;
}
