/*
 * Reports monitors, the screen cursor and the list of forms. Monitor data is read from Qt at each
 * call through monitors(), on which the size, count and desktop methods build, so it is not cached
 * between calls. WatchMonitors turns Qt's screen signals into one delayed callback. The form list
 * holds plain pointers, so a form must be taken out with RemoveForm before it goes.
 */
#include "TScreen.h"

#include "CursorShapes.h"
#include "InputState.h"
#include "TApplication.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <stdexcept>

// Created during static initialisation, when there is normally no QGuiApplication yet; methods
// that ask Qt therefore check for an instance first.
TScreen* Screen = new TScreen;

TScreen::TScreen() : TComponent(nullptr) {}

std::vector<TMonitor> TScreen::monitors() const {
  std::vector<TMonitor> list;
  // Callers must expect an empty list: Width and Height then give 0 and DesktopRect an empty
  // rectangle.
  if (!QGuiApplication::instance()) return list;
  const QScreen* primary = QGuiApplication::primaryScreen();
  for (const QScreen* s : QGuiApplication::screens()) {
    TMonitor m;
    const QRect g = s->geometry();
    const QRect a = s->availableGeometry();
    m.Primary = s == primary;
    m.BoundsRect = Bounds(g.x(), g.y(), g.width(), g.height());
    m.WorkareaRect = Bounds(a.x(), a.y(), a.width(), a.height());
    list.push_back(m);
  }
  // The primary monitor comes first, the others from left to right and then from top to bottom. A
  // primary at x 1920 is still number 0 beside one at x 0. Width and Height rely on this when they
  // take the front entry.
  std::stable_sort(list.begin(), list.end(), [](const TMonitor& a, const TMonitor& b) {
    if (a.Primary != b.Primary) return a.Primary;
    if (a.BoundsRect.left != b.BoundsRect.left) return a.BoundsRect.left < b.BoundsRect.left;
    return a.BoundsRect.top < b.BoundsRect.top;
  });
  for (size_t i = 0; i < list.size(); ++i) list[i].MonitorNum = static_cast<int>(i);
  return list;
}

void TScreen::WatchMonitors(std::function<void()> Changed) {
  FMonitorsChanged = std::move(Changed);
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  static QGuiApplication* watched = nullptr;
  // The signals are connected once for an application object; a later call only replaces the
  // callback. Without an application the callback is stored but nothing is watched yet.
  if (!app || watched == app) return;
  watched = app;
  // The lists change after the signals (a removed screen is still listed): the call
  // waits for the event loop.
  const auto changed = [this] {
    // One change of the desktop can raise several signals; while a call is waiting, the others are
    // folded into it.
    if (FMonitorsChangePending) return;
    FMonitorsChangePending = true;
    QTimer::singleShot(0, [this] {
      // Lowered before the callback runs, so a change that happens during it queues another call.
      FMonitorsChangePending = false;
      // As every handler of the message loop: a failure is shown, not thrown into Qt.
      if (FMonitorsChanged) SafeCall(this, FMonitorsChanged);
    });
  };
  const auto watch = [app, changed](QScreen* screen) {
    QObject::connect(screen, &QScreen::geometryChanged, app, changed);
    // A desktop panel that comes, goes or changes its strut.
    QObject::connect(screen, &QScreen::availableGeometryChanged, app, changed);
  };
  for (QScreen* screen : QGuiApplication::screens()) watch(screen);
  QObject::connect(app, &QGuiApplication::screenAdded, app, [watch, changed](QScreen* screen) {
    // The loop above reached only the screens present at the time, so a new one needs its own
    // connections.
    watch(screen);
    changed();
  });
  QObject::connect(app, &QGuiApplication::screenRemoved, app, changed);
}

int TScreen::Width() const {
  const auto list = monitors();
  return list.empty() ? 0 : list.front().Width();
}

int TScreen::Height() const {
  const auto list = monitors();
  return list.empty() ? 0 : list.front().Height();
}

int TScreen::MonitorCount() const { return static_cast<int>(monitors().size()); }

TMonitor TScreen::Monitors(int Index) const {
  const auto list = monitors();
  if (Index < 0 || Index >= static_cast<int>(list.size())) throw std::out_of_range("TScreen::Monitors");
  return list[static_cast<size_t>(Index)];
}

TRect TScreen::DesktopRect() const {
  const auto list = monitors();
  if (list.empty()) return TRect();
  // Grows from the first monitor to enclose them all: one from 0 to 1920 and one from -1280 to 0
  // give -1280 to 1920. Left and top can thus be negative.
  TRect r = list.front().BoundsRect;
  for (const TMonitor& m : list) {
    r.left = std::min(r.left, m.BoundsRect.left);
    r.top = std::min(r.top, m.BoundsRect.top);
    r.right = std::max(r.right, m.BoundsRect.right);
    r.bottom = std::max(r.bottom, m.BoundsRect.bottom);
  }
  return r;
}

int TScreen::PixelsPerInch() const {
  if (!QGuiApplication::instance() || !QGuiApplication::primaryScreen()) return 96;
  // Rounded, not cut off: 95.8 gives 96.
  return static_cast<int>(std::lround(QGuiApplication::primaryScreen()->logicalDotsPerInchY()));
}

TForm* TScreen::ActiveForm() const { return uidetail::ActiveForm(); }

TWinControl* TScreen::ActiveControl() const { return uidetail::FocusedControl(); }

void TScreen::SetCursor(TCursor Value) {
  // Kept even when it cannot be shown now, because there is no application or the cursor is
  // hidden.
  FCursor = Value;
  if (!QGuiApplication::instance()) return;
  // A hidden cursor wins over the screen cursor.
  const TCursor shown = uidetail::CursorHidden() ? crNone : Value;
  // Empties Qt's whole stack of override cursors, so that each widget shows its own cursor again.
  if (shown == crDefault) {
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    return;
  }
  const QCursor c = uidetail::CursorShape(shown);
  // Replacing the top entry keeps the stack from growing with repeated calls; a new entry is
  // pushed only when there is none.
  if (QGuiApplication::overrideCursor())
    QGuiApplication::changeOverrideCursor(c);
  else
    QGuiApplication::setOverrideCursor(c);
}

TForm* TScreen::Forms(int Index) const {
  if (Index < 0 || Index >= FormCount()) throw std::out_of_range("TScreen::Forms");
  return FForms[static_cast<size_t>(Index)];
}

void TScreen::AddForm(TForm* Form) { FForms.push_back(Form); }

void TScreen::RemoveForm(TForm* Form) {
  // Removes each entry equal to Form and does nothing if it is not listed; later forms move down
  // one index.
  FForms.erase(std::remove(FForms.begin(), FForms.end(), Form), FForms.end());
}
