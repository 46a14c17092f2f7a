// Writes a picture of the whole screen of the X display as a BMP file:
//
//   grab-screen FILE.bmp   (or .png: the format follows the name)
//
// The tests take screenshots of the real viewer with it.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: grab-screen FILE.bmp\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 0);
  QGuiApplication app(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) {
    std::fprintf(stderr, "grab-screen: no screen\n");
    return 1;
  }
  if (!screen->grabWindow(0).save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "grab-screen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
