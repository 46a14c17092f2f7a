#include "TForm.h"

#include "InputState.h"
#include "LayeredWindow.h"
#include "ModalWindows.h"
#include "SysUtils.h"
#include "TApplication.h"
#include "TScreen.h"
#include "WinApi.h"
#include "X11Server.h"

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <memory>

namespace {

// The shown top-level form that the component (or the nearest of its owners) lies on;
// never Except.
TForm* shownFormOf(TComponent* Component, const TForm* Except) {
  for (TComponent* c = Component; c; c = c->Owner()) {
    auto* control = dynamic_cast<TControl*>(c);
    TForm* form = control ? GetParentForm(control) : nullptr;
    if (form != Except && uidetail::ShownWindow(form)) return form;
  }
  return nullptr;
}

}  // namespace

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
  FVisible = false;
  ControlStyle |= csAcceptsControls;
  SetColor(clBtnFace);
  Screen->AddForm(this);
  ApplyWindowFlags();
}

TForm::~TForm() {
  *FAlive = false;
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TForm* f = Screen->Forms(i);
    if (f->FPopupParent == this) f->FPopupParent = nullptr;
    if (f->FOwnerForm == this) f->FOwnerForm = nullptr;
  }
  if (!FGone) {
    FGone = true;
    uidetail::FormGone(this, true);
    if (OnDestroy) SafeCall(this, [&] { OnDestroy(this); });
  }
  Screen->RemoveForm(this);
}

void TForm::BeforeDestruction() {
  if (FGone) return;
  FGone = true;
  uidetail::FormGone(this, false);
  if (OnDestroy) OnDestroy(this);
}

void TForm::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  if (FFormStyle == fsStayOnTop) Params.ExStyle |= WS_EX_TOPMOST;
  if (FBorderStyle == bsToolWindow || FBorderStyle == bsSizeToolWin) Params.ExStyle |= WS_EX_TOOLWINDOW;
  if (FBorderStyle != bsNone) Params.Style |= WS_BORDER;
}

void TForm::ApplyWindowFlags() {
  if (Parent()) return;
  Qt::WindowFlags flags = Qt::Window;
  // Only these window types carry their owner to the window manager; a modal form is
  // a dialog, kept above its owner.
  if (FPopupMode != pmNone) flags = Qt::Dialog;
  if (FBorderStyle == bsToolWindow || FBorderStyle == bsSizeToolWin) flags = Qt::Tool;
  if (FModal) flags = Qt::Dialog;
  if (FBorderStyle == bsNone) flags |= Qt::FramelessWindowHint;
  if (FFormStyle == fsStayOnTop || (FModal && FModalOnTop)) flags |= Qt::WindowStaysOnTopHint;
  // Changing the flags unmaps the window; it is mapped again when it was shown.
  Widget()->setWindowFlags(flags);
  ApplyAlpha();
  UpdateWidgetVisibility();
}

void TForm::SetParent(TWinControl* AParent) {
  if (AParent && Visible() && Active()) uidetail::FormGone(this, false);
  TWinControl::SetParent(AParent);
  ApplyWindowFlags();
}

void TForm::SetBorderStyle(TFormBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  ApplyWindowFlags();
}

void TForm::SetFormStyle(TFormStyle Value) {
  if (Value == FFormStyle) return;
  FFormStyle = Value;
  ApplyWindowFlags();
}

void TForm::SetPopupMode(TPopupMode Value) {
  if (Value == FPopupMode) return;
  FPopupMode = Value;
  ApplyWindowFlags();
}

void TForm::SetPopupParent(TForm* Value) {
  FPopupParent = Value == this ? nullptr : Value;
  SetPopupMode(FPopupParent ? pmExplicit : pmNone);
  if (Widget()->isVisible()) ApplyOwner();
}

void TForm::ApplyOwner() {
  if (Parent()) return;
  TForm* owner = FPopupMode == pmExplicit ? FPopupParent : nullptr;
  // A modal form without an owner window belongs to the form its owner lies on.
  if (FModal && FPopupMode == pmNone) owner = shownFormOf(Owner(), this);
  if (FPopupMode == pmAuto || (FModal && !owner)) {
    owner = uidetail::ActiveForm();
    // The root of the active form's owners: the window that the user works in.
    for (int step = 0; owner && owner->FOwnerForm && step < 8; ++step) owner = owner->FOwnerForm;
  }
  if (owner == this || (owner && owner->Parent())) owner = nullptr;
  FOwnerForm = owner;
  if (FPopupMode == pmNone && !FModal && !Widget()->windowHandle()) return;
  // The owner's window, created now so that it can be named.
  QWindow* ownerWindow = nullptr;
  if (owner) {
    owner->Widget()->winId();
    ownerWindow = owner->Widget()->windowHandle();
  }
  Widget()->winId();
  QWindow* window = Widget()->windowHandle();
  if (!window || window->transientParent() == ownerWindow) return;
  window->setTransientParent(ownerWindow);
  // The platform names the owner when it maps the window; a mapped one is told now.
  if (Widget()->isVisible()) uidetail::X11SetTransientFor(window, ownerWindow);
}

void TForm::SetTitleControl(TControl* Value) {
  FTitleControl = Value;
  ApplyTitle();
}

void TForm::TextChanged() {
  TWinControl::TextChanged();
  ApplyTitle();
}

void TForm::ApplyTitle() {
  if (Parent()) return;
  std::string title = Caption();
  if (title.empty() && FTitleControl) title = FTitleControl->Caption();
  if (Widget()->windowTitle() != QString::fromStdString(title)) Widget()->setWindowTitle(QString::fromStdString(title));
}

TWindowState TForm::WindowState() const {
  const Qt::WindowStates s = Widget()->windowState();
  if (s & Qt::WindowMinimized) return wsMinimized;
  if (s & Qt::WindowMaximized) return wsMaximized;
  return wsNormal;
}

void TForm::SetWindowState(TWindowState Value) {
  Qt::WindowStates s = Qt::WindowNoState;
  if (Value == wsMinimized) s = Qt::WindowMinimized;
  if (Value == wsMaximized) s = Qt::WindowMaximized;
  Widget()->setWindowState(s);
}

void TForm::SetAlphaBlend(bool Value) {
  FAlphaBlend = Value;
  ApplyAlpha();
}

void TForm::SetAlphaBlendValue(BYTE Value) {
  FAlphaBlendValue = Value;
  ApplyAlpha();
}

void TForm::ApplyAlpha() {
  if (Parent()) return;
  Widget()->setWindowOpacity(FAlphaBlend ? FAlphaBlendValue / 255.0 : 1.0);
}

bool TForm::Active() const { return uidetail::ActiveForm() == this; }

void TForm::SetActiveControl(TWinControl* Control) {
  if (Control == FActiveControl) return;
  if (Control && (!ContainsControl(Control) || !Control->CanFocus()))
    throw Exception("Invalid control for the active control of a form");
  if (Active() && Control)
    Control->SetFocus();
  else
    FActiveControl = Control;
}

void TForm::Show() {
  SetVisible(true);
  BringToFront();
}

void TForm::Hide() { SetVisible(false); }

void TForm::BringToFront() {
  if (Parent()) {
    TWinControl::BringToFront();
    return;
  }
  if (!Visible()) return;
  // The offscreen platform has no stacking order to change.
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) Widget()->raise();
  uidetail::ActivateForm(this, false);
  uidetail::RaiseModalWindows();
}

void TForm::VisibleChanged() {
  if (Visible()) {
    NotifyLoaded();
    DoShow();
    TWinControl::VisibleChanged();
    HandleNeeded();
    if (!Parent()) uidetail::ActivateForm(this, false);
  } else {
    uidetail::FormGone(this, false);
    TWinControl::VisibleChanged();
    DoHide();
  }
}

void TForm::UpdateWidgetVisibility() {
  // X11 cannot map an empty window, so a form of zero size stays unmapped.
  const bool mapped = Visible() && Width() > 0 && Height() > 0;
  if (Widget()->isVisible() == mapped) return;
  if (mapped) {
    ApplyOwner();
    ApplyTitle();
  }
  Widget()->setVisible(mapped);
  // A window mapped now lies on top of the others, also of an open modal window.
  if (mapped) uidetail::RaiseModalWindows();
}

void TForm::Paint() {
  if (OnPaint) OnPaint(this);
}

void TForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TForm::DoHide() {
  if (OnHide) OnHide(this);
}

void TForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}

void TForm::Activate() {
  if (OnActivate) OnActivate(this);
}

void TForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

bool TForm::QtEvent(QEvent* Event) {
  if (Parent()) return TWinControl::QtEvent(Event);
  switch (Event->type()) {
    case QEvent::WindowActivate:
      // The window system activated one of our windows (a click on it, say). While a
      // modal window is open, that one comes back in front and keeps the keys.
      uidetail::ActivateForm(this, true);
      if (const QWidget* top = uidetail::TopModalWindow(); top && top != Widget())
        uidetail::RaiseModalWindows();
      else
        Application->FormActivated(this);
      break;
    case QEvent::WindowStateChange:
      // One window of the program restored (by the window manager, a taskbar or a key)
      // while the program is minimised brings back all of them.
      if ((static_cast<QWindowStateChangeEvent*>(Event)->oldState() & Qt::WindowMinimized) &&
          !(Widget()->windowState() & Qt::WindowMinimized) && Application->Minimized())
        Application->Restore(this);
      break;
    default: break;
  }
  return TWinControl::QtEvent(Event);
}

bool TForm::DoMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  return handled;
}

bool TForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TForm::Close() {
  if (FModal) {
    SetModalResult(mrCancel);
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) return;
  if (Application->MainForm() == this)
    Application->Terminate();
  else if (action == caHide)
    Hide();
  else if (action == caMinimize)
    SetWindowState(wsMinimized);
  else
    Release();
}

void TForm::Release() { PostMessage(Handle(), CM_RELEASE, 0, 0); }

void TForm::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CLOSE:
      Close();
      return;
    case CM_RELEASE:
      // A handler of the form that let events run may still be on the stack while a
      // loop is nested: the form is freed once none is.
      if (Application->InNestedLoop()) {
        QTimer::singleShot(50, Widget(), [handle = Handle()] { PostMessage(handle, CM_RELEASE, 0, 0); });
        return;
      }
      // Nothing touches the form after this.
      Free();
      return;
    case CM_ACTIVATE:
      Activate();
      return;
    case CM_DEACTIVATE:
      Deactivate();
      return;
    case WM_SYSCOMMAND:
      switch (Message.WParam & 0xFFF0) {
        case SC_MOVE: MoveLoop(); return;
        case SC_MINIMIZE: SetWindowState(wsMinimized); return;
        case SC_MAXIMIZE: SetWindowState(wsMaximized); return;
        case SC_RESTORE: SetWindowState(wsNormal); return;
        case SC_CLOSE: Close(); return;
        default: TWinControl::Dispatch(Message); return;
      }
    case WM_MOUSEWHEEL: {
      const int delta = static_cast<int16_t>(HIWORD(Message.WParam));
      const TPoint pos(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
      const TShiftState shift = uidetail::ShiftFromKeys(LOWORD(Message.WParam));
      Message.Result = DoMouseWheel(shift, delta, pos) ? 1 : 0;
      return;
    }
    case CM_DIALOGKEY: {
      const TShiftState modifiers = uidetail::MessageModifiers();
      const bool ctrl = modifiers & ssCtrl;
      const bool alt = modifiers & ssAlt;
      switch (Message.WParam) {
        case VK_TAB:
          if (ctrl) break;
          SelectNext(FActiveControl, !(modifiers & ssShift), true);
          Message.Result = 1;
          return;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
          if (alt || !FActiveControl || !FActiveControl->Parent()) break;
          FActiveControl->Parent()->SelectNext(FActiveControl,
                                               Message.WParam == VK_RIGHT || Message.WParam == VK_DOWN, false);
          Message.Result = 1;
          return;
        default: break;
      }
      TWinControl::Dispatch(Message);
      return;
    }
    default:
      TWinControl::Dispatch(Message);
  }
}

void TForm::SetModalResult(int Value) {
  FModalResult = Value;
  if (!FModal || Value == mrNone) return;
  // A modal form closes like any other: OnCloseQuery and OnClose may keep it open.
  TCloseAction action = caHide;
  if (CloseQuery())
    DoClose(action);
  else
    action = caNone;
  if (action == caNone) {
    FModalResult = mrNone;
    return;
  }
  if (FModalLoop) FModalLoop->exit();
  if (action == caFree) FFreeAfterModal = true;
}

int TForm::ShowModal() {
  if (FModal || Visible()) throw Exception("Cannot make a visible window modal");
  const std::shared_ptr<bool> alive = FAlive;
  FModal = true;
  FModalResult = mrNone;
  FFreeAfterModal = false;
  SetMouseCapture(false);
  SetCaptureControl(nullptr);
  // A dialog that stays above every window of the program, the stay-on-top ones too.
  FModalOnTop = uidetail::AnyStayOnTop();
  ApplyWindowFlags();
  Widget()->setWindowModality(Qt::ApplicationModal);
  const uidetail::ModalWindowScope open(Widget());
  Show();
  QEventLoop loop;
  FModalLoop = &loop;
  Application->EnterLoop(&loop);
  while (*alive && FModalResult == mrNone && !Application->Terminated()) loop.exec();
  Application->LeaveLoop(&loop);
  if (!*alive) return mrCancel;
  FModalLoop = nullptr;
  if (Application->Terminated() && FModalResult == mrNone) FModalResult = mrCancel;
  FModal = false;
  Hide();
  Widget()->setWindowModality(Qt::NonModal);
  ApplyWindowFlags();
  const int result = FModalResult;
  if (FFreeAfterModal) Release();
  return result;
}

namespace {

// Keeps every mouse button and move event away from the controls while the window
// moves; moves drive the next step.
class MoveLoopFilter : public QObject {
public:
  explicit MoveLoopFilter(std::function<void()> step) : m_step(std::move(step)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseMove:
        m_step();
        return true;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        m_step();
        return true;
      default:
        return false;
    }
  }

private:
  std::function<void()> m_step;
};

}  // namespace

void TForm::MoveLoop() {
  if (!QApplication::instance()) return;
  const std::shared_ptr<bool> alive = FAlive;
  // The move takes the capture, as the system's move loop does.
  SetCaptureControl(nullptr);
  POINT start{};
  GetCursorPos(&start);
  const int startLeft = Left();
  const int startTop = Top();
  POINT last = start;
  Perform(WM_ENTERSIZEMOVE);
  QEventLoop loop;
  auto step = [&] {
    if (!*alive) return;
    POINT p{};
    GetCursorPos(&p);
    if (p.x != last.x || p.y != last.y) {
      last = p;
      SafeCall(this, [&] { SetBounds(startLeft + p.x - start.x, startTop + p.y - start.y, Width(), Height()); });
    }
    if (!*alive || uidetail::MouseButtonsDown() == 0) loop.exit();
  };
  MoveLoopFilter filter(step);
  QApplication::instance()->installEventFilter(&filter);
  QWidget* grabber = Widget()->isVisible() ? Widget() : nullptr;
  if (grabber) grabber->grabMouse();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, step);
  poll.start(10);
  Application->EnterLoop(&loop);
  if (uidetail::MouseButtonsDown() != 0) loop.exec();
  Application->LeaveLoop(&loop);
  poll.stop();
  QApplication::instance()->removeEventFilter(&filter);
  if (!*alive) return;
  if (grabber) grabber->releaseMouse();
  step();
  Perform(WM_EXITSIZEMOVE);
}
