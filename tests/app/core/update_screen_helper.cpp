// Shows the update progress window at desktop (100, 100) on the X server of the
// environment, half way through two files, and writes a grab of the whole screen:
// update_screen_helper SHOT.png. Run under xvfb-session by the window's screen test.
#include "QVLanguage.h"
#include "TApplication.h"
#include "TUpdateForm_.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: update_screen_helper SHOT.png\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  Application->Initialize(argc, argv);
  QVLanguage language("Deutsch", XLUMO_BIN_DIR "/qvlanguage.dat");
  CurrentLanguage = &language;
  auto window = std::make_unique<TUpdateForm_>(nullptr);
  window->SetLeft(100);
  window->SetTop(100);
  window->StartFiles(2, "2.93 KB)");
  window->Show();
  window->ShowProgress(100);
  window->ShowFile("https://portal.example/qorbo/viewer/a.bin", "/opt/xlumo/UPDATE-Ab12Cd/a.bin");
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 700) Application->ProcessMessages();
  const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(argv[1], "PNG");
  window.reset();
  CurrentLanguage = nullptr;
  return saved ? 0 : 4;
}
