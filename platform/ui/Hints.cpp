// The hint machinery of the application: which control the pointer rests on, when
// its hint shows and when it goes.
#include "Hints.h"

#include "TApplication.h"
#include "THintWindow.h"
#include "TWinControl.h"
#include "WinApi.h"

#include <QTimer>

// Hands out references to the application's own fields, so that hintWindow() can fill the window
// in on demand and FreeHintWindow() can null it.
struct HintAccess {
  static THintWindow*& window(TApplication* a) { return a->FHintWindow; }
  static THintWindowClass& windowClass(TApplication* a) { return a->FHintWindowClass; }
};

namespace uidetail {
namespace {

struct HintState {
  TControl* control = nullptr;  // the control whose hint waits or shows
  bool showing = false;
  QTimer* showTimer = nullptr;
  QTimer* hideTimer = nullptr;
};

HintState& h() {
  static HintState* s = new HintState;
  return *s;
}

// The control whose hint applies: the first one up the parents with a hint text,
// when hints are on for it.
TControl* hintControlOf(TControl* c) {
  for (; c; c = c->Parent()) {
    if (c->Hint.empty()) continue;
    // Whether hints are on is looked up apart from the text: a control with ShowHint off defers to
    // its parent only while ParentShowHint is set. If that ends without a yes, the search stops,
    // and a parent's own hint text is not used instead.
    for (TControl* p = c; p; p = p->Parent()) {
      if (p->ShowHint) return c;
      if (!p->ParentShowHint) break;
    }
    return nullptr;
  }
  return nullptr;
}

// "Save|Saves the file" gives "Save"; without a bar, find returns npos and the whole text is kept.
std::string shortHint(const std::string& hint) { return hint.substr(0, hint.find('|')); }

THintWindow* hintWindow() {
  THintWindow*& w = HintAccess::window(Application);
  if (!w) {
    THintWindowClass& make = HintAccess::windowClass(Application);
    w = make ? make(Application) : new THintWindow(Application);
  }
  return w;
}

// Releases the window's handle but keeps the object for the next hint. The control stays recorded,
// so a pointer still resting on it starts no new wait.
void hide() {
  HintState& s = h();
  if (s.hideTimer) s.hideTimer->stop();
  if (s.showing)
    if (THintWindow* w = HintAccess::window(Application)) w->ReleaseHandle();
  s.showing = false;
}

void show() {
  HintState& s = h();
  TControl* c = s.control;
  if (!c || !Application->ShowHint()) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  THintInfo info;
  info.HintControl = c;
  info.CursorPos = TPoint(cursor.x, cursor.y);
  info.HintPos = TPoint(cursor.x, cursor.y + 20);
  info.HintMaxWidth = Screen->Width();
  info.HintColor = Application->HintColor;
  info.CursorRect = c->ClientRect();
  info.HideTimeout = Application->HintHidePause;
  info.HintStr = shortHint(c->Hint);
  bool canShow = c->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) == 0;
  std::string text = info.HintStr;
  if (Application->OnShowHint) Application->OnShowHint(text, canShow, info);
  // CM_HINTSHOW and OnShowHint run handlers that may cancel the hint or move it to another
  // control, so the control is compared again before anything shows.
  if (!canShow || text.empty() || s.control != c) return;
  THintWindow* w = hintWindow();
  w->SetColor(info.HintColor);
  TRect r = w->CalcHintRect(info.HintMaxWidth, text, info.HintData);
  // Only the size of the calculated rectangle counts; its place is HintPos, which a handler may
  // have changed. With the pointer at (100, 200) and a size of 80 by 16, the default is (100, 220,
  // 180, 236).
  r = TRect(info.HintPos.x, info.HintPos.y, info.HintPos.x + r.Width(), info.HintPos.y + r.Height());
  w->ActivateHint(r, text);
  s.showing = w->Visible();
  if (s.showing && info.HideTimeout > 0) s.hideTimer->start(info.HideTimeout);
}

void ensureTimers() {
  HintState& s = h();
  // Both timers are made together, so testing one is enough.
  if (s.showTimer) return;
  s.showTimer = new QTimer;
  s.showTimer->setSingleShot(true);
  QObject::connect(s.showTimer, &QTimer::timeout, [] { SafeCall(Application, [] { show(); }); });
  s.hideTimer = new QTimer;
  s.hideTimer->setSingleShot(true);
  QObject::connect(s.hideTimer, &QTimer::timeout, [] { SafeCall(Application, [] { hide(); }); });
}

}  // namespace

void HintPointerOver(TControl* over) {
  HintState& s = h();
  TControl* c = hintControlOf(over);
  if (c == s.control) return;
  hide();
  s.control = c;
  // With no control, a wait begun for the previous one may still run out; show() then finds null
  // and does nothing.
  if (!c || !Application->ShowHint()) return;
  ensureTimers();
  s.showTimer->start(std::max(0, Application->HintPause));
}

void HintMessage(const TMessage& message) {
  HintState& s = h();
  if (!s.showing) {
    // A click or key before the hint showed cancels the wait.
    if (message.Msg != WM_MOUSEMOVE && s.showTimer) s.showTimer->stop();
    return;
  }
  if (THintWindow* w = HintAccess::window(Application))
    if (w->IsHintMsg(message)) hide();
}

void HintControlGone(TControl* control) {
  HintState& s = h();
  // Drops the pointer to a control that is going away, which a pending show() would otherwise use.
  if (s.control != control) return;
  hide();
  if (s.showTimer) s.showTimer->stop();
  s.control = nullptr;
}

void CancelHint() {
  HintState& s = h();
  hide();
  if (s.showTimer) s.showTimer->stop();
  s.control = nullptr;
}

void FreeHintWindow() {
  // Cancelling comes first, while the window still exists for hide() to release; the next
  // hintWindow() call makes a new one.
  CancelHint();
  THintWindow*& w = HintAccess::window(Application);
  FreeAndNil(w);
}

}  // namespace uidetail

void TApplication::SetShowHint(bool Value) {
  if (Value == FShowHint) return;
  FShowHint = Value;
  // Switching hints off frees the hint window; switching them on makes a new one.
  if (Value)
    uidetail::hintWindow();
  else
    uidetail::FreeHintWindow();
}

void TApplication::SetHintWindowClass(THintWindowClass Class) {
  FHintWindowClass = std::move(Class);
  uidetail::FreeHintWindow();
}

void TApplication::CancelHint() { uidetail::CancelHint(); }
