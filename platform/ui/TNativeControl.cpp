#include "TNativeControl.h"

#include "FontResolver.h"
#include "Gdi.h"
#include "GdiObject.h"
#include "PaintEventScope.h"
#include "TApplication.h"
#include "TFont.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QWidget>

#include <cmath>

QFont QtFontOf(TFont* Font) {
  GdiObject* o = GdiTable::find(Font->Handle(), GdiKind::Font);
  return o ? FontResolver::font(o->font) : QFont();
}

// Hands the events of a child widget to its control.
class NativeChildFilter : public QObject {
public:
  explicit NativeChildFilter(TNativeControl* control) : m_control(control) {}
  // The control goes: the child's last events (a leave while its widget is deleted)
  // reach it no more.
  void Detach() { m_control = nullptr; }
  bool eventFilter(QObject*, QEvent* e) override {
    if (!m_control || e->type() == QEvent::Paint) return false;  // the child paints itself
    bool taken = false;
    SafeCall(m_control, [&] { taken = m_control->QtEvent(e); });
    return taken;
  }

private:
  TNativeControl* m_control;
};

TNativeControl::TNativeControl(TComponent* AOwner, QWidget* Widget) : TWinControl(AOwner, Widget) {
  SetTabStop(true);
}

TNativeControl::~TNativeControl() {
  for (QObject* object : Widget()->findChildren<QObject*>())
    if (auto* filter = dynamic_cast<NativeChildFilter*>(object)) filter->Detach();
}

void TNativeControl::WatchChild(QWidget* Child) {
  if (!Child) return;
  Child->setFocusPolicy(Qt::NoFocus);
  Child->setMouseTracking(true);
  auto* filter = new NativeChildFilter(this);
  filter->setParent(Child);  // goes with the widget
  Child->installEventFilter(filter);
}

void TNativeControl::ApplyAppearance() {
  QPalette pal = Widget()->palette();
  const COLORREF bk = ColorToRGB(Color()), fg = ColorToRGB(Font()->Color());
  const QColor back(GetRValue(bk), GetGValue(bk), GetBValue(bk));
  const QColor text(GetRValue(fg), GetGValue(fg), GetBValue(fg));
  pal.setColor(QPalette::Base, back);
  pal.setColor(QPalette::Window, back);
  pal.setColor(QPalette::Text, text);
  pal.setColor(QPalette::WindowText, text);
  pal.setColor(QPalette::ButtonText, text);
  Widget()->setPalette(pal);
  Widget()->setFont(QtFontOf(Font()));
}

void TNativeControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
      TWinControl::WndProc(Message);
      ApplyAppearance();
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
      if (CanFocus() && !Focused()) SetFocus();
      break;
    default:
      break;
  }
  TWinControl::WndProc(Message);
  if (!FPending.active) return;
  if (Message.Msg == WM_KEYDOWN || Message.Msg == WM_SYSKEYDOWN) {
    FPending.keyPassed = Message.Result == 0;
  } else if (Message.Msg == WM_CHAR || Message.Msg == WM_SYSCHAR) {
    FPending.charSeen = true;
    FPending.charAfter = static_cast<char32_t>(Message.WParam);
  }
}

// The widget's own handling, called directly: an event it ignores goes no further, so
// the parent control does not hear of it a second time.
void TNativeControl::forward(QEvent* Event) {
  FForwarding = true;
  static_cast<QObject*>(Widget())->event(Event);
  FForwarding = false;
}

bool TNativeControl::routeMouse(QEvent* Event) {
  if (FForwarding) return false;
  const qint64 time = static_cast<qint64>(static_cast<QInputEvent*>(Event)->timestamp());
  if (Event == FLastMouse && int(Event->type()) == FLastMouseType && time == FLastMouseTime) return FLastToChild;
  FLastMouse = Event;
  FLastMouseType = int(Event->type());
  FLastMouseTime = time;
  // Input that a graphic child takes (it holds the capture, or lies under the pointer)
  // never reaches the widget.
  FLastToChild = false;
  if (TControl* capture = GetCaptureControl()) {
    FLastToChild = capture != this && capture->Parent() == this && !dynamic_cast<TWinControl*>(capture);
  } else {
    const QPointF g = static_cast<QMouseEvent*>(Event)->globalPosition();
    const TPoint global(static_cast<LONG>(std::floor(g.x())), static_cast<LONG>(std::floor(g.y())));
    FLastToChild = ControlAtPos(ScreenToClient(global), false) != nullptr;
  }
  const bool toChild = FLastToChild;
  TWinControl::QtEvent(Event);
  return toChild;  // otherwise the widget's own handling follows
}

bool TNativeControl::paintOverWidget(QEvent* Event) {
  const TRect band = OwnBand();
  QRegion over;
  if (band.left > 0 || band.top > 0 || band.right > 0 || band.bottom > 0)
    over = QRegion(0, 0, Width(), Height())
               .subtracted(QRegion(band.left, band.top, Width() - band.left - band.right,
                                   Height() - band.top - band.bottom));
  const TRect m = NonClientMargins();
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!dynamic_cast<TWinControl*>(c) && c->Visible())
      over += QRegion(m.left + c->Left(), m.top + c->Top(), c->Width(), c->Height());
  }
  if (over.isEmpty()) return false;  // the widget paints alone
  const TPaintEventScope scope;
  forward(Event);
  PaintBufferNow();
  QPainter p(Widget());
  p.setClipRegion(over);
  p.drawImage(0, 0, *BackBuffer());
  return true;
}

bool TNativeControl::routeKey(QEvent* Event) {
  auto* key = static_cast<QKeyEvent*>(Event);
  FPending = PendingKey{true, false, false, 0};
  TWinControl::QtEvent(Event);
  const PendingKey seen = FPending;
  FPending = PendingKey{};
  if (Event->type() == QEvent::KeyRelease) {
    forward(Event);
    return true;
  }
  if (!seen.keyPassed) return true;  // a dialog key, or OnKeyDown took it
  if (seen.charSeen && seen.charAfter == 0) return true;  // OnKeyPress cancelled the character
  const QString text = key->text();
  const bool printable = !text.isEmpty() && text.at(0).unicode() >= 0x20;
  if (printable && seen.charSeen) {
    const QString typed = QString::fromUcs4(&seen.charAfter, 1);
    if (typed != text) {
      // OnKeyPress changed the character: the widget gets the new one.
      QKeyEvent changed(QEvent::KeyPress, Qt::Key_unknown, key->modifiers(), typed,
                        key->isAutoRepeat());
      forward(&changed);
      return true;
    }
  }
  forward(Event);
  return true;
}

bool TNativeControl::QtEvent(QEvent* Event) {
  if (FForwarding) return false;
  switch (Event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      if (!routeKey(Event)) return false;
      // Handled here, also when the widget ignored it: Qt would otherwise pass the
      // key on to the parent windows, which route it to the focus a second time.
      Event->accept();
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      // The control's handlers first, then the widget's own handling.
      return routeMouse(Event);
    case QEvent::ContextMenu:
      return PopupMenu != nullptr;
    case QEvent::Paint:
      return paintOverWidget(Event);
    case QEvent::Wheel:
      // Lists scroll under the wheel; the form hears of it as well.
      TWinControl::QtEvent(Event);
      return false;
    default:
      return TWinControl::QtEvent(Event);
  }
}
