// Shows the password dialog in a real window on an X server (Xvfb under CTest) and
// compares what the screen shows with what the dialog paints itself: the title strip's
// outer ring, the buttons' outer ring and the check box's glyph exactly, the texts
// within a tolerance (antialiasing may differ). Writes the screen's picture to the
// file given. Exit code 0 when everything matches.
#include "TEncDiag.h"

#include "Gdi.h"
#include "TApplication.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> failures;
// The window's shape: pixels outside it show what lies beneath.
HRGN shape = nullptr;

void Fail(const std::string& what) { failures.push_back(what); }

// Every pixel of the rectangle the same on both pictures.
void Exact(const QImage& Screen, const QImage& Own, const QRect& R, const char* Name) {
  for (int y = R.top(); y <= R.bottom(); ++y)
    for (int x = R.left(); x <= R.right(); ++x)
      if (PtInRegion(shape, x, y) && (Screen.pixel(x, y) & 0xFFFFFF) != (Own.pixel(x, y) & 0xFFFFFF)) {
        char at[160];
        std::snprintf(at, sizeof at, "%s at (%d, %d): screen #%06x, painted #%06x", Name, x, y,
                      Screen.pixel(x, y) & 0xFFFFFF, Own.pixel(x, y) & 0xFFFFFF);
        Fail(at);
        return;
      }
}

// The outer ring of a rectangle, exactly.
void Ring(const QImage& Screen, const QImage& Own, const QRect& R, const char* Name) {
  Exact(Screen, Own, QRect(R.left(), R.top(), R.width(), 1), Name);
  Exact(Screen, Own, QRect(R.left(), R.bottom(), R.width(), 1), Name);
  Exact(Screen, Own, QRect(R.left(), R.top(), 1, R.height()), Name);
  Exact(Screen, Own, QRect(R.right(), R.top(), 1, R.height()), Name);
}

// Text: at most a few pixels of the rectangle differ by more than a little.
void Close(const QImage& Screen, const QImage& Own, const QRect& R, const char* Name) {
  int off = 0;
  for (int y = R.top(); y <= R.bottom(); ++y)
    for (int x = R.left(); x <= R.right(); ++x) {
      const QRgb a = Screen.pixel(x, y), b = Own.pixel(x, y);
      if (std::abs(qRed(a) - qRed(b)) > 48 || std::abs(qGreen(a) - qGreen(b)) > 48 ||
          std::abs(qBlue(a) - qBlue(b)) > 48)
        ++off;
    }
  if (off * 20 > R.width() * R.height()) Fail(std::string(Name) + ": " + std::to_string(off) + " pixels differ");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: encdiag_screen <picture.png>\n");
    return 2;
  }
  Application->Initialize(argc, argv);
  SetDeterministicFonts(true);
  auto* dialog = new TEncDiag(nullptr);
  dialog->SetBounds(60, 50, dialog->Width(), dialog->Height());
  dialog->Klartext->SetChecked(true);
  dialog->Show();
  QWidget* widget = dialog->Widget();
  QElapsedTimer clock;
  clock.start();
  while (!(widget->windowHandle() && widget->windowHandle()->isExposed()) && clock.elapsed() < 10000)
    Application->HandleMessage();
  if (!widget->windowHandle() || !widget->windowHandle()->isExposed()) {
    std::fprintf(stderr, "the dialog was never shown on the screen\n");
    return 1;
  }
  shape = CreateRectRgn(0, 0, 0, 0);
  if (GetWindowRgn(dialog->Handle(), shape) == RGN_ERROR) {
    DeleteObject(shape);
    shape = CreateRectRgn(0, 0, widget->width(), widget->height());
  }
  const auto rectOf = [](TControl* c) { return QRect(c->Left(), c->Top(), c->Width(), c->Height()); };
  // The window system may still be drawing on a busy machine: compare until both
  // pictures agree, for a while.
  clock.restart();
  do {
    QElapsedTimer pause;
    pause.start();
    while (pause.elapsed() < 200) Application->ProcessMessages();
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    const QImage screen = widget->windowHandle()->screen()
                              ->grabWindow(0, at.x(), at.y(), widget->width(), widget->height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    const QImage own = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    screen.save(QString::fromLocal8Bit(argv[1]));
    failures.clear();
    if (screen.size() != own.size()) {
      Fail("screen picture " + std::to_string(screen.width()) + "x" + std::to_string(screen.height()) +
           ", painted " + std::to_string(own.width()) + "x" + std::to_string(own.height()));
      continue;
    }
    // The title strip's outer ring, inside the rounded corners.
    Ring(screen, own, rectOf(dialog->wBlendPaint1), "title strip");
    Ring(screen, own, rectOf(dialog->wColorBtn1), "confirm button");
    Ring(screen, own, rectOf(dialog->wColorBtn2), "cancel button");
    const QRect box = rectOf(dialog->Klartext);
    Exact(screen, own, QRect(box.left(), box.top() + 2, 13, 13), "check box glyph");
    Close(screen, own, QRect(box.left() + 17, box.top(), box.width() - 17, box.height()), "check box caption");
    Close(screen, own, rectOf(dialog->labCaption), "title");
    Close(screen, own, rectOf(dialog->Label2), "explanation");
  } while (!failures.empty() && clock.elapsed() < 15000);

  DeleteObject(shape);
  delete dialog;
  for (const std::string& f : failures) std::fprintf(stderr, "mismatch: %s\n", f.c_str());
  if (!failures.empty()) return 1;
  std::printf("the password dialog on the screen matches its own painting\n");
  return 0;
}
