// Shows the settings dialog at desktop (40, 40) on the X server of the environment,
// on the tab of the given page index, with the settings of the user's qorbo.ini, and
// writes a grab of the whole screen: settings_screen_helper SHOT.png [PAGE]. Run under
// xvfb-session by the dialog's screen test.
#include "QVLanguage.h"
#include "TApplication.h"
#include "TColorSet.h"
#include "TSettingsFile.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: settings_screen_helper SHOT.png [PAGE]\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  Application->Initialize(argc, argv);
  QVLanguage language("Deutsch", XLUMO_BIN_DIR "/qvlanguage.dat");
  CurrentLanguage = &language;
  TSettingsFile().LoadSettings(nullptr);
  auto* dialog = new TColorSet(nullptr);
  dialog->SetBounds(40, 40, dialog->Width(), dialog->Height());
  dialog->Show();
  if (argc == 3) dialog->ConfigPage->SetActivePageIndex(std::atoi(argv[2]));
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 700) Application->ProcessMessages();
  const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(argv[1], "PNG");
  delete dialog;
  CurrentLanguage = nullptr;
  return saved ? 0 : 4;
}
