// Mouse and keyboard input, capture, focus and activation, kept by this layer the way
// Windows keeps them within its thread.
#include "ActiveControlChain.h"
#include "CursorShapes.h"
#include "HandleTable.h"
#include "Hints.h"
#include "InputState.h"
#include "TApplication.h"
#include "TForm.h"
#include "TScreen.h"
#include "TWinControl.h"
#include "X11Server.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace uidetail {
namespace {

struct InputGlobals {
  TControl* capture = nullptr;
  TControl* mouseOver = nullptr;
  TForm* activeForm = nullptr;
  std::vector<TForm*> history;  // activation order, the most recent last
  std::vector<TForm*> systemActivations;  // forms whose activation by the window system is being handled
  bool cursorHidden = false;
  std::function<unsigned()> buttonSource;
  unsigned pressedSince = 0;  // MK_ bits pressed since the last asynchronous query
  unsigned queriedDown = 0;   // MK_ bits held at the last asynchronous query
  std::set<WORD> keysDown;
  std::string typedText;      // what the key being handled types
  bool inEvent = false;       // an input event is being handled: eventModifiers hold
  TShiftState eventModifiers = 0;
};

InputGlobals& g() {
  static InputGlobals* s = new InputGlobals;
  return *s;
}

// The window control behind a widget (ours or one a control took over), or null.
TWinControl* controlOfWidget(QWidget* w) {
  for (; w; w = w->parentWidget()) {
    const QVariant v = w->property("xlumo.control");
    if (v.isValid()) return static_cast<TWinControl*>(v.value<void*>());
  }
  return nullptr;
}

TShiftState shiftOf(Qt::KeyboardModifiers mods) {
  TShiftState s = 0;
  if (mods & Qt::ShiftModifier) s |= ssShift;
  if (mods & Qt::ControlModifier) s |= ssCtrl;
  if (mods & Qt::AltModifier) s |= ssAlt;
  return s;
}

// The modifiers of the event being routed, for every message it becomes; the
// ones of an outer event come back afterwards.
class EventModifiersScope {
public:
  explicit EventModifiersScope(Qt::KeyboardModifiers mods) : FIn(g().inEvent), FModifiers(g().eventModifiers) {
    g().inEvent = true;
    g().eventModifiers = shiftOf(mods);
  }
  ~EventModifiersScope() {
    g().inEvent = FIn;
    g().eventModifiers = FModifiers;
  }
  EventModifiersScope(const EventModifiersScope&) = delete;
  EventModifiersScope& operator=(const EventModifiersScope&) = delete;

private:
  bool FIn;
  TShiftState FModifiers;
};

unsigned mkFromQt(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  unsigned mk = 0;
  if (buttons & Qt::LeftButton) mk |= MK_LBUTTON;
  if (buttons & Qt::RightButton) mk |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) mk |= MK_MBUTTON;
  if (mods & Qt::ShiftModifier) mk |= MK_SHIFT;
  if (mods & Qt::ControlModifier) mk |= MK_CONTROL;
  return mk;
}

void perform(TControl* target, UINT msg, WPARAM wp, LPARAM lp) {
  if (auto* w = dynamic_cast<TWinControl*>(target)) {
    TMessage m;
    m.Msg = msg;
    m.WParam = wp;
    m.LParam = lp;
    w->MainWndProc(m);
  } else {
    SafeCall(target, [&] { target->Perform(msg, wp, lp); });
  }
}

LRESULT performResult(TControl* target, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = 0;
  SafeCall(target, [&] { r = target->Perform(msg, wp, lp); });
  return r;
}

// The cursor of the control or of its first parent that sets one.
TCursor effectiveCursor(const TControl* c) {
  for (; c; c = c->Parent())
    if (c->Cursor() != crDefault) return c->Cursor();
  return crDefault;
}

void applyCursor(TControl* over) {
  TWinControl* host = dynamic_cast<TWinControl*>(over);
  if (!host && over) host = over->Parent();
  if (!host) return;
  const TCursor c = effectiveCursor(over);
  if (c == crDefault)
    host->Widget()->unsetCursor();
  else
    host->Widget()->setCursor(CursorShape(c));
}

void updateMouseOver(const TPoint& global) {
  InputGlobals& s = g();
  TControl* now = FindControlAt(global, true);
  applyCursor(now);
  HintPointerOver(now);
  if (now == s.mouseOver) return;
  TControl* old = s.mouseOver;
  s.mouseOver = now;
  if (old) perform(old, CM_MOUSELEAVE, 0, 0);
  if (now && s.mouseOver == now) perform(now, CM_MOUSEENTER, 0, 0);
}

// The control that gets a mouse message at a screen point of the host's widget:
// the capture, else the top-most enabled control there that does not let it through.
TControl* mouseTarget(TWinControl* host, const TPoint& global) {
  InputGlobals& s = g();
  if (s.capture) return s.capture;
  TWinControl* w = host;
  // A disabled window, or one that answers HTTRANSPARENT, hands the mouse to its parent.
  while (w && w->Parent()) {
    if (!w->Enabled()) {
      w = w->Parent();
      continue;
    }
    if (performResult(w, WM_NCHITTEST, 0, MAKELPARAM(global.x, global.y)) == HTTRANSPARENT) {
      w = w->Parent();
      continue;
    }
    break;
  }
  if (!w || !w->Enabled()) return nullptr;
  if (TControl* c = w->ControlAtPos(w->ScreenToClient(global), false, false)) return c;
  return w;
}

// The buttons as they are now, where they can be read without events: a test's
// source or the X server. False elsewhere.
bool liveButtons(unsigned& mk);

// Bit 15: held now; bit 0: went down since the previous query (a press event, or
// up at that query and down now). Where the buttons cannot be read live they
// count as up: loops that poll them handle no events and would never see a
// release.
int16_t asyncButtonState(unsigned bit) {
  InputGlobals& s = g();
  unsigned mk = 0;
  const bool down = liveButtons(mk) && (mk & bit) != 0;
  const bool since = (s.pressedSince & bit) || (down && !(s.queriedDown & bit));
  s.pressedSince &= ~bit;
  s.queriedDown = down ? (s.queriedDown | bit) : (s.queriedDown & ~bit);
  return static_cast<int16_t>((down ? 0x8000 : 0) | (since ? 1 : 0));
}

// The virtual key of a key that names no character.
WORD vkOfNamedKey(int k) {
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return static_cast<WORD>(VK_F1 + (k - Qt::Key_F1));
  switch (k) {
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return VK_MENU;
    case Qt::Key_Meta: return VK_LWIN;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Space: return VK_SPACE;
    default: return 0;
  }
}

// The virtual key of a character key by the character it types without Shift or
// AltGr, as the US and the German layout name their keys ("ß" is VK_OEM_4 there).
WORD vkOfUnshifted(int k) {
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<WORD>('A' + (k - Qt::Key_A));
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<WORD>('0' + (k - Qt::Key_0));
  switch (k) {
    case Qt::Key_Comma: return VK_OEM_COMMA;
    case Qt::Key_Period: return VK_OEM_PERIOD;
    case Qt::Key_Minus: return VK_OEM_MINUS;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return VK_OEM_PLUS;
    case Qt::Key_Semicolon:
    case Qt::Key_Udiaeresis: return VK_OEM_1;
    case Qt::Key_Slash:
    case Qt::Key_NumberSign: return VK_OEM_2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_Odiaeresis: return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_ssharp: return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_AsciiCircum:
    case Qt::Key_Dead_Circumflex: return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_Dead_Acute: return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_Adiaeresis: return VK_OEM_7;
    case Qt::Key_Less: return VK_OEM_102;
    default: return 0;
  }
}

// The virtual key of a key of the main block by its place (its X key code), as a
// US layout names that place.
WORD vkOfPlace(quint32 code) {
  static const quint32 kOemCodes[] = {20, 21, 34, 35, 47, 48, 49, 51, 59, 60, 61, 94};
  static const WORD kOem[] = {VK_OEM_MINUS, VK_OEM_PLUS, VK_OEM_4,     VK_OEM_6,      VK_OEM_1, VK_OEM_7,
                              VK_OEM_3,     VK_OEM_5,    VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_2, VK_OEM_102};
  static const quint32 kLetterRows[] = {24, 38, 52};
  static const char* const kLetters[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  if (code >= 10 && code <= 19) return static_cast<WORD>(code == 19 ? '0' : '1' + (code - 10));
  for (size_t i = 0; i < std::size(kOemCodes); ++i)
    if (code == kOemCodes[i]) return kOem[i];
  for (size_t row = 0; row < std::size(kLetterRows); ++row)
    if (code >= kLetterRows[row] && code - kLetterRows[row] < std::strlen(kLetters[row]))
      return static_cast<WORD>(kLetters[row][code - kLetterRows[row]]);
  return 0;
}

// One printable character as UTF-8; control characters (Ctrl+letter, Delete,
// Backspace, Enter) and several characters at once type nothing here.
std::string typedTextOf(const QString& text) {
  const QList<uint> points = text.toUcs4();
  if (points.size() != 1) return std::string();
  const uint c = points.front();
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return std::string();
  return text.toStdString();
}

// A key has one virtual key whatever Shift or AltGr add to it, named by the character
// it types without them ("?" and "ß" share the key VK_OEM_4 on a German layout). That
// character comes from the X server's keyboard map; the key event's own key stands in
// where there is none (the offscreen platform), then the key's place on a US keyboard.
// A key that types a character and has none of these is VK_PACKET, as a typed
// character without a key of its own is on Windows.
WORD vkOf(const QKeyEvent* e) {
  const int k = e->key();
  const bool keypad = e->modifiers() & Qt::KeypadModifier;
  if (keypad) {
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<WORD>(VK_NUMPAD0 + (k - Qt::Key_0));
    switch (k) {
      case Qt::Key_Asterisk: return VK_MULTIPLY;
      case Qt::Key_Plus: return VK_ADD;
      case Qt::Key_Minus: return VK_SUBTRACT;
      case Qt::Key_Slash: return VK_DIVIDE;
      case Qt::Key_Period:
      case Qt::Key_Comma: return VK_DECIMAL;
      default: break;
    }
  }
  if (const WORD named = vkOfNamedKey(k)) return named;
  if (const WORD vk = vkOfUnshifted(X11UnshiftedKey(e->nativeScanCode(), e->nativeModifiers()))) return vk;
  if (const WORD vk = vkOfUnshifted(k)) return vk;
  if (const WORD vk = vkOfPlace(e->nativeScanCode())) return vk;
  return typedTextOf(e->text()).empty() ? 0 : VK_PACKET;
}

}  // namespace

TShiftState ShiftFromKeys(uintptr_t keys) {
  TShiftState s = 0;
  if (keys & MK_SHIFT) s |= ssShift;
  if (keys & MK_CONTROL) s |= ssCtrl;
  if (keys & MK_LBUTTON) s |= ssLeft;
  if (keys & MK_RBUTTON) s |= ssRight;
  if (keys & MK_MBUTTON) s |= ssMiddle;
  return s | (MessageModifiers() & ssAlt);
}

TShiftState MessageModifiers() {
  const InputGlobals& s = g();
  if (s.inEvent) return s.eventModifiers;
  return CurrentShift() & (ssShift | ssCtrl | ssAlt);
}

TShiftState CurrentShift() {
  TShiftState s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  const unsigned mk = MouseButtonsDown();
  if (mk & MK_LBUTTON) s |= ssLeft;
  if (mk & MK_RBUTTON) s |= ssRight;
  if (mk & MK_MBUTTON) s |= ssMiddle;
  return s;
}

namespace {

bool liveButtons(unsigned& mk) {
  InputGlobals& s = g();
  if (s.buttonSource) {
    mk = s.buttonSource() & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
    return true;
  }
  return X11PointerButtons(mk);
}

}  // namespace

unsigned MouseButtonsDown() {
  unsigned mk = 0;
  if (liveButtons(mk)) return mk;
  if (!QGuiApplication::instance()) return 0;
  return mkFromQt(QGuiApplication::mouseButtons(), Qt::NoModifier);
}

void ForgetControl(TControl* control) {
  InputGlobals& s = g();
  HintControlGone(control);
  if (s.capture == control) s.capture = nullptr;
  if (s.mouseOver == control) s.mouseOver = nullptr;
  if (s.activeForm == control) s.activeForm = nullptr;
  s.history.erase(std::remove(s.history.begin(), s.history.end(), control), s.history.end());
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TForm* f = Screen->Forms(i);
    if (f->FActiveControl == control) f->FActiveControl = nullptr;
    if (f->FFocusedControl == control) f->FFocusedControl = nullptr;
    if (f->FTitleControl == control) f->FTitleControl = nullptr;
  }
}

void ControlHidden(TControl* control) {
  InputGlobals& s = g();
  auto* w = dynamic_cast<TWinControl*>(control);
  if (s.capture && (s.capture == control || (w && w->ContainsControl(s.capture)))) SetCaptureControl(nullptr);
  if (!w || (dynamic_cast<TForm*>(w) && !w->Parent())) {
    RefreshPointer();
    return;
  }
  TForm* form = GetParentForm(w);
  if (form && form->FActiveControl && w->ContainsControl(form->FActiveControl)) {
    TWinControl* old = form->FActiveControl;
    form->FActiveControl = nullptr;
    if (s.activeForm == form) {
      perform(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(form->Handle()), 0);
      form->Widget()->setFocus();
      perform(form, WM_SETFOCUS, reinterpret_cast<WPARAM>(old->Handle()), 0);
    }
  }
  RefreshPointer();
}

void RefreshPointer() {
  if (!QGuiApplication::instance()) return;
  const QPoint p = QCursor::pos();
  updateMouseOver(TPoint(p.x(), p.y()));
}

void PointerLeftWindow(TWinControl*) { RefreshPointer(); }

bool RouteMouse(TWinControl* host, QMouseEvent* e) {
  InputGlobals& s = g();
  const QPointF gp = e->globalPosition();
  const TPoint global(static_cast<LONG>(std::floor(gp.x())), static_cast<LONG>(std::floor(gp.y())));
  if (e->type() == QEvent::MouseMove) updateMouseOver(global);
  if (e->type() == QEvent::MouseButtonPress && Application) Application->UserInput();
  TControl* target = mouseTarget(host, global);
  if (!target) return true;
  UINT msg = WM_MOUSEMOVE;
  if (e->type() != QEvent::MouseMove) {
    const bool press = e->type() != QEvent::MouseButtonRelease;
    const bool dbl = e->type() == QEvent::MouseButtonDblClick && (target->ControlStyle & csDoubleClicks);
    switch (e->button()) {
      case Qt::LeftButton:
        msg = dbl ? WM_LBUTTONDBLCLK : press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        if (press) s.pressedSince |= MK_LBUTTON;
        break;
      case Qt::RightButton:
        msg = dbl ? WM_RBUTTONDBLCLK : press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        if (press) s.pressedSince |= MK_RBUTTON;
        break;
      case Qt::MiddleButton:
        msg = dbl ? WM_MBUTTONDBLCLK : press ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        if (press) s.pressedSince |= MK_MBUTTON;
        break;
      default: return true;
    }
  }
  const TPoint local = target->ScreenToClient(global);
  const EventModifiersScope modifiers(e->modifiers());
  TMessage m;
  m.Msg = msg;
  m.WParam = mkFromQt(e->buttons(), e->modifiers());
  m.LParam = MAKELPARAM(local.x, local.y);
  HintMessage(m);
  perform(target, msg, m.WParam, m.LParam);
  return true;
}

bool RouteWheel(TWinControl* host, QWheelEvent* e) {
  int delta = e->angleDelta().y();
  if (delta == 0) delta = e->angleDelta().x();
  if (delta == 0) return true;
  const QPointF gp = e->globalPosition();
  const TPoint global(static_cast<LONG>(std::floor(gp.x())), static_cast<LONG>(std::floor(gp.y())));
  TControl* over = FindControlAt(global, true);
  const WPARAM wp = MAKEWPARAM(static_cast<int>(mkFromQt(e->buttons(), e->modifiers())), delta);
  const EventModifiersScope modifiers(e->modifiers());
  // The nearest form gets it first, then the forms it is placed in.
  for (TForm* f = GetNearestForm(over ? over : host); f; f = f->Parent() ? GetNearestForm(f->Parent()) : nullptr) {
    TMessage m;
    m.Msg = WM_MOUSEWHEEL;
    m.WParam = wp;
    m.LParam = MAKELPARAM(global.x, global.y);
    f->MainWndProc(m);
    if (m.Result) break;
  }
  return true;
}

bool RouteKey(TWinControl* host, QKeyEvent* e) {
  InputGlobals& s = g();
  if (e->type() == QEvent::ShortcutOverride) return false;
  if (e->type() == QEvent::KeyPress) {
    if (Application) Application->UserInput();
    // A key comes to the window that has the focus. When the window system gave it to
    // another of the program's windows than the one last activated (its activation
    // came late, or came before a restore was done), that window is the active one.
    TForm* top = GetParentForm(host);
    while (top && top->Parent()) top = GetParentForm(top->Parent());
    if (top && top != s.activeForm && top->Widget()->isActiveWindow()) ActivateForm(top, true);
  }
  TWinControl* target = FocusedControl();
  if (!target) target = GetParentForm(host) ? static_cast<TWinControl*>(GetParentForm(host)) : host;
  const WORD vk = vkOf(e);
  const bool alt = e->modifiers() & Qt::AltModifier;
  const EventModifiersScope modifiers(e->modifiers());
  if (e->type() == QEvent::KeyRelease) {
    if (e->isAutoRepeat()) return true;
    s.keysDown.erase(vk);
    if (vk && performResult(target, CN_KEYUP, vk, 0) == 0) perform(target, alt ? WM_SYSKEYUP : WM_KEYUP, vk, 0);
    return true;
  }
  if (vk) s.keysDown.insert(vk);
  const std::string outerText = s.typedText;
  s.typedText = typedTextOf(e->text());
  struct Restore {
    std::string& text;
    std::string saved;
    ~Restore() { text = saved; }
  } restore{s.typedText, outerText};
  TMessage hm;
  hm.Msg = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
  hm.WParam = vk;
  HintMessage(hm);
  if (vk && performResult(target, CN_KEYDOWN, vk, 0) != 0) return true;  // a dialog key: no character
  if (vk) perform(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, 0);
  const QString text = e->text();
  for (char32_t ch : text.toUcs4()) {
    if (ch == 0 || ch == 0x7F) continue;  // Delete types nothing
    if (alt) {
      if (TForm* form = GetParentForm(target)) performResult(form, CM_DIALOGCHAR, ch, 0);
      continue;
    }
    if (performResult(target, CN_CHAR, ch, 0) != 0) continue;
    perform(target, WM_CHAR, ch, 0);
  }
  return true;
}

TForm* ActiveForm() { return g().activeForm; }

TWinControl* FocusedControl() {
  InputGlobals& s = g();
  if (!s.activeForm) return nullptr;
  return s.activeForm->FActiveControl ? s.activeForm->FActiveControl : s.activeForm;
}

void SetFocusedControl(TForm* form, TWinControl* control) {
  form->FActiveControl = control == form ? nullptr : control;
  RecordActiveControlChain();
  TWinControl* prev = form->FFocusedControl;
  if (prev == control) return;
  form->FFocusedControl = control;
  for (TWinControl* p = prev; p && p != form && !p->ContainsControl(control); p = p->Parent())
    perform(p, CM_EXIT, 0, 0);
  std::vector<TWinControl*> enters;
  for (TWinControl* p = control; p && p != form && !(prev && p->ContainsControl(prev)); p = p->Parent())
    enters.push_back(p);
  for (auto it = enters.rbegin(); it != enters.rend(); ++it) perform(*it, CM_ENTER, 0, 0);
  perform(form, CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(control));
}

void ActivateForm(TForm* form, bool fromWindowSystem) {
  InputGlobals& s = g();
  // Only a shown top-level form that is not being freed is activated.
  const auto shownForm = [](TForm* f) { return f && !f->FGone && !f->Parent() && f->Visible(); };
  if (!shownForm(form)) return;
  const bool beingActivated = std::find(s.systemActivations.begin(), s.systemActivations.end(), form) !=
                              s.systemActivations.end();
  if (!fromWindowSystem && beingActivated) {
    // The window system is activating the form already. When it moved on to another
    // window while a handler let events run, that window keeps the activation.
    if (s.activeForm != form) return;
  } else if (!fromWindowSystem && form->Widget()->isVisible()) {
    form->Widget()->activateWindow();
  }
  if (s.activeForm == form) return;
  // The handlers below may let events run, and those may hide or free any of these
  // windows (a download panel freed when its list ends): after each handler the
  // windows are found again by their handles, and a form that went is not activated.
  const std::shared_ptr<bool> alive = form->FAlive;
  const HWND oldFormHandle = s.activeForm ? s.activeForm->Handle() : nullptr;
  TWinControl* oldFocus = FocusedControl();
  const HWND oldFocusHandle = oldFocus ? oldFocus->Handle() : nullptr;
  if (!form->FActiveControl) form->FActiveControl = form->FindNextControl(nullptr, true, true, false);
  TWinControl* newFocus = form->FActiveControl ? form->FActiveControl : form;
  if (oldFocus) perform(oldFocus, WM_KILLFOCUS, reinterpret_cast<WPARAM>(newFocus->Handle()), 0);
  if (!*alive) return;
  TMessage hm;
  hm.Msg = CM_ACTIVATE;
  HintMessage(hm);
  if (TWinControl* old = ControlOf(oldFormHandle)) perform(old, CM_DEACTIVATE, 0, 0);
  if (!*alive || !shownForm(form)) return;
  s.activeForm = form;
  RecordActiveControlChain();
  s.history.erase(std::remove(s.history.begin(), s.history.end(), form), s.history.end());
  s.history.push_back(form);
  {
    struct Handling {
      std::vector<TForm*>& forms;
      const bool held;
      ~Handling() {
        if (held) forms.pop_back();
      }
    } handling{s.systemActivations, fromWindowSystem};
    if (fromWindowSystem) s.systemActivations.push_back(form);
    perform(form, CM_ACTIVATE, 0, 0);
  }
  if (!*alive || s.activeForm != form) return;  // a handler activated another one, or freed it
  TWinControl* focus = FocusedControl();
  if (!focus) return;
  focus->Widget()->setFocus();
  perform(focus, WM_SETFOCUS, reinterpret_cast<WPARAM>(oldFocusHandle), 0);
}

void FormGone(TForm* form, bool destroying) {
  InputGlobals& s = g();
  s.history.erase(std::remove(s.history.begin(), s.history.end(), form), s.history.end());
  if (s.capture && (s.capture == form || form->ContainsControl(s.capture))) s.capture = nullptr;
  if (s.activeForm != form) return;
  if (!destroying) {
    if (TWinControl* focus = FocusedControl()) perform(focus, WM_KILLFOCUS, 0, 0);
    perform(form, CM_DEACTIVATE, 0, 0);
  }
  if (s.activeForm != form) return;
  s.activeForm = nullptr;
  for (auto it = s.history.rbegin(); it != s.history.rend(); ++it) {
    TForm* f = *it;
    if (f->Visible() && !f->Parent() && !f->FGone) {
      ActivateForm(f, false);
      break;
    }
  }
}

void FocusControl(TWinControl* control) {
  InputGlobals& s = g();
  TForm* form = GetParentForm(control);
  if (!form) {
    control->Widget()->setFocus();
    return;
  }
  if (s.activeForm != form) {
    form->FActiveControl = control == form ? nullptr : control;
    ActivateForm(form, false);
    return;
  }
  TWinControl* old = FocusedControl();
  if (old == control) return;
  form->FActiveControl = control == form ? nullptr : control;
  control->Widget()->setFocus();
  // The old control's handler may let events run: the new one is found again by its
  // handle, as is done in ActivateForm.
  const HWND oldHandle = old ? old->Handle() : nullptr;
  const HWND handle = control->Handle();
  if (old) perform(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(handle), 0);
  if (TWinControl* now = ControlOf(handle)) perform(now, WM_SETFOCUS, reinterpret_cast<WPARAM>(oldHandle), 0);
}

void SetButtonSource(std::function<unsigned()> source) { g().buttonSource = std::move(source); }

bool CursorHidden() { return g().cursorHidden; }
void SetCursorHidden(bool hidden) { g().cursorHidden = hidden; }

bool KeyDown(WORD vk) { return g().keysDown.count(vk) != 0; }

}  // namespace uidetail

using uidetail::g;

BOOL GetCursorPos(POINT* lpPoint) {
  if (!lpPoint) return FALSE;
  const QPoint p = QGuiApplication::instance() ? QCursor::pos() : QPoint();
  lpPoint->x = p.x();
  lpPoint->y = p.y();
  return TRUE;
}

BOOL SetCursorPos(int X, int Y) {
  if (!QGuiApplication::instance()) return FALSE;
  QCursor::setPos(X, Y);
  uidetail::RefreshPointer();
  return TRUE;
}

void RefreshPointerCursor() { uidetail::RefreshPointer(); }

std::string TypedKeyText() { return g().typedText; }

TControl* GetCaptureControl() { return g().capture; }

void SetCaptureControl(TControl* Control) {
  auto& s = g();
  TControl* old = s.capture;
  if (old == Control) return;
  s.capture = Control;
  if (old) uidetail::perform(old, WM_CAPTURECHANGED, 0, 0);
}

HWND GetCapture() {
  TControl* c = g().capture;
  if (!c) return nullptr;
  if (auto* w = dynamic_cast<TWinControl*>(c)) return w->Handle();
  return c->Parent() ? c->Parent()->Handle() : nullptr;
}

HWND SetCapture(HWND hWnd) {
  const HWND old = GetCapture();
  SetCaptureControl(TWinControl::FindControl(hWnd));
  return old;
}

BOOL ReleaseCapture() {
  SetCaptureControl(nullptr);
  return TRUE;
}

TControl* FindControlAt(const TPoint& Pos, bool AllowDisabled) {
  if (!QApplication::instance()) return nullptr;
  const QPoint p(Pos.x, Pos.y);
  QWidget* top = QApplication::topLevelAt(p);
  if (!top) return nullptr;
  const QRegion topMask = top->mask();
  if (!topMask.isEmpty() && !topMask.contains(top->mapFromGlobal(p))) return nullptr;
  QWidget* child = top->childAt(top->mapFromGlobal(p));
  TWinControl* w = uidetail::controlOfWidget(child ? child : top);
  if (!w) return nullptr;
  if (!AllowDisabled)
    while (w && !w->Enabled()) w = w->Parent();
  if (!w) return nullptr;
  if (TControl* c = w->ControlAtPos(w->ScreenToClient(Pos), AllowDisabled, false)) return c;
  return w;
}

TControl* FindDragTarget(const TPoint& Pos, bool AllowDisabled) { return FindControlAt(Pos, AllowDisabled); }

int ShowCursor(BOOL bShow) {
  uidetail::SetCursorHidden(!bShow);
  Screen->SetCursor(Screen->Cursor());
  return bShow ? 0 : -1;
}

int16_t GetAsyncKeyState(int vKey) {
  switch (vKey) {
    case VK_LBUTTON: return uidetail::asyncButtonState(MK_LBUTTON);
    case VK_RBUTTON: return uidetail::asyncButtonState(MK_RBUTTON);
    case VK_MBUTTON: return uidetail::asyncButtonState(MK_MBUTTON);
    default: return GetKeyState(vKey);
  }
}

int16_t GetKeyState(int nVirtKey) {
  bool down = false;
  const Qt::KeyboardModifiers mods =
      QGuiApplication::instance() ? QGuiApplication::queryKeyboardModifiers() : Qt::KeyboardModifiers();
  switch (nVirtKey) {
    case VK_SHIFT: down = mods & Qt::ShiftModifier; break;
    case VK_CONTROL: down = mods & Qt::ControlModifier; break;
    case VK_MENU: down = mods & Qt::AltModifier; break;
    case VK_LBUTTON: down = uidetail::MouseButtonsDown() & MK_LBUTTON; break;
    case VK_RBUTTON: down = uidetail::MouseButtonsDown() & MK_RBUTTON; break;
    case VK_MBUTTON: down = uidetail::MouseButtonsDown() & MK_MBUTTON; break;
    default: down = uidetail::KeyDown(static_cast<WORD>(nVirtKey));
  }
  return static_cast<int16_t>(down ? 0x8000 : 0);
}

void SetMouseButtonSource(std::function<unsigned()> Source) { uidetail::SetButtonSource(std::move(Source)); }
