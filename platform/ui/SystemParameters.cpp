/*
 * Answers queries for desktop settings from one shared record, so that callers on other threads
 * need not touch Qt's GUI objects. refill reads screens, style hints, font and accessibility state
 * from Qt, plus fontconfig's antialiasing default, and replaces the record under a mutex.
 * WatchSystemParameters does the first fill and hooks the Qt signals and the event filter that
 * trigger later ones. SystemParametersInfoA asks an installed backend first; without one, answer
 * works on a copy of the record.
 */
#include "SystemParameters.h"

#include "MainThread.h"

#include <QAccessible>
#include <QEvent>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QStyleHints>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace {

std::mutex& recordLock() {
  static std::mutex m;
  return m;
}

TSystemParametersRecord& record() {
  static TSystemParametersRecord r;
  return r;
}

std::atomic<ISystemParametersBackend*> g_backend{nullptr};

// RECT edges on the right and bottom are exclusive, while QRect::right() is left + width - 1. A
// screen at 0 that is 1920 wide gives right = 1920 here, not 1919.
RECT toRect(const QRect& r) {
  RECT out;
  out.left = r.left();
  out.top = r.top();
  out.right = r.left() + r.width();
  out.bottom = r.top() + r.height();
  return out;
}

// fontconfig's default for antialiased text, as the desktop configures it.
bool fontconfigAntialias() {
  FcPattern* p = FcPatternCreate();
  if (!p) return true;
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcBool aa = FcTrue;
  if (FcPatternGetBool(p, FC_ANTIALIAS, 0, &aa) != FcResultMatch) aa = FcTrue;
  FcPatternDestroy(p);
  return aa != FcFalse;
}

LOGFONT logFontOf(const QFont& f) {
  LOGFONT lf{};
  // QFontInfo reports the font actually resolved, with a pixel size even when the QFont was set in
  // points. The negative height marks it as character height, not cell height.
  const QFontInfo info(f);
  lf.lfHeight = -info.pixelSize();
  lf.lfWeight = f.bold() ? 700 : 400;
  lf.lfItalic = f.italic() ? 1 : 0;
  lf.lfUnderline = f.underline() ? 1 : 0;
  lf.lfStrikeOut = f.strikeOut() ? 1 : 0;
  const QByteArray face = info.family().toUtf8();
  // Copying at most LF_FACESIZE - 1 bytes into the zeroed structure keeps the name terminated.
  std::strncpy(lf.lfFaceName, face.constData(), LF_FACESIZE - 1);
  return lf;
}

// Builds the new record without the lock and holds it only for the assignment, so readers never
// see a half-filled one. Without a QGuiApplication the old record stays.
void refill() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return;
  TSystemParametersRecord r;
  r.Filled = true;
  if (QScreen* primary = QGuiApplication::primaryScreen()) {
    r.WorkArea = toRect(primary->availableGeometry());
    r.Screens.push_back(toRect(primary->geometry()));
  }
  for (QScreen* s : QGuiApplication::screens())
    if (s != QGuiApplication::primaryScreen()) r.Screens.push_back(toRect(s->geometry()));
  // Clamped before the cast, since a negative count would become a huge unsigned one.
  r.WheelScrollLines = static_cast<UINT>(std::max(0, app->styleHints()->wheelScrollLines()));
  r.Font = logFontOf(QGuiApplication::font());
  r.FontSmoothing = fontconfigAntialias();
  r.MenuDropRight = QGuiApplication::layoutDirection() == Qt::RightToLeft;
  r.ScreenReader = QAccessible::isActive();
  std::lock_guard<std::mutex> g(recordLock());
  record() = r;
}

BOOL answer(const TSystemParametersRecord& r, UINT action, void* pv) {
  if (!r.Filled || !pv) return FALSE;
  switch (action) {
    case SPI_GETWORKAREA:
      *static_cast<RECT*>(pv) = r.WorkArea;
      return TRUE;
    case SPI_GETWHEELSCROLLLINES:
      *static_cast<UINT*>(pv) = r.WheelScrollLines;
      return TRUE;
    case SPI_GETICONTITLELOGFONT:
      *static_cast<LOGFONT*>(pv) = r.Font;
      return TRUE;
    case SPI_GETICONMETRICS: {
      auto* m = static_cast<ICONMETRICSA*>(pv);
      // The caller must set cbSize beforehand; only the font is written, and the other fields keep
      // the caller's values.
      if (m->cbSize != sizeof(ICONMETRICSA)) return FALSE;
      m->lfFont = r.Font;
      return TRUE;
    }
    case SPI_GETFONTSMOOTHING:
      *static_cast<BOOL*>(pv) = r.FontSmoothing ? TRUE : FALSE;
      return TRUE;
    case SPI_GETMENUDROPALIGNMENT:
      *static_cast<BOOL*>(pv) = r.MenuDropRight ? TRUE : FALSE;
      return TRUE;
    case SPI_GETSCREENREADER:
      *static_cast<BOOL*>(pv) = r.ScreenReader ? TRUE : FALSE;
      return TRUE;
    default:
      return FALSE;
  }
}

// Refills the record when the application font changes.
class FontChangeFilter : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    // A filter on the application sees events for other objects too, hence the check of the
    // receiver.
    if (e->type() == QEvent::ApplicationFontChange && watched == QCoreApplication::instance()) refill();
    return false;
  }
};

}  // namespace

BOOL SystemParametersInfoA(UINT uiAction, UINT uiParam, void* pvParam, UINT) {
  if (ISystemParametersBackend* b = g_backend.load()) return b->Get(uiAction, uiParam, pvParam);
  return answer(SystemParametersRecord(), uiAction, pvParam);
}

TSystemParametersRecord SystemParametersRecord() {
  {
    std::lock_guard<std::mutex> g(recordLock());
    if (record().Filled || !uidetail::IsMainThread()) return record();
  }
  // The lock is released by now because refill takes the same non-recursive mutex.
  uidetail::WatchSystemParameters();
  std::lock_guard<std::mutex> g(recordLock());
  return record();
}

ISystemParametersBackend* SetSystemParametersBackend(ISystemParametersBackend* backend) {
  // Returns the previous backend so that the caller can put it back.
  return g_backend.exchange(backend);
}

namespace uidetail {

void WatchSystemParameters() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return;
  refill();
  static QGuiApplication* watched = nullptr;
  // A repeated call for the same application only refills, without connecting twice.
  if (watched == app) return;
  watched = app;
  QObject::connect(app, &QGuiApplication::screenAdded, app, [] { refill(); });
  QObject::connect(app, &QGuiApplication::screenRemoved, app, [] { refill(); });
  QObject::connect(app, &QGuiApplication::primaryScreenChanged, app, [] { refill(); });
  app->installEventFilter(new FontChangeFilter(app));
  QObject::connect(app, &QGuiApplication::layoutDirectionChanged, app, [] { refill(); });
  for (QScreen* s : QGuiApplication::screens())
    QObject::connect(s, &QScreen::availableGeometryChanged, app, [] { refill(); });
}

}  // namespace uidetail
