#include "TForm.h"

#include "SysUtils.h"
#include "TApplication.h"
#include "TScreen.h"
#include "WinApi.h"

#include <QEventLoop>
#include <QWidget>

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
  FVisible = false;
  Screen->AddForm(this);
  ApplyWindowFlags();
}

TForm::~TForm() {
  if (OnDestroy) SafeCall(this, [&] { OnDestroy(this); });
  Screen->RemoveForm(this);
}

void TForm::ApplyWindowFlags() {
  if (Parent()) return;
  Qt::WindowFlags flags = Qt::Window;
  if (FBorderStyle == bsToolWindow || FBorderStyle == bsSizeToolWin) flags = Qt::Tool;
  if (FBorderStyle == bsNone) flags |= Qt::FramelessWindowHint;
  if (FFormStyle == fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
  // Changing the flags unmaps the window; it is mapped again when it was shown.
  Widget()->setWindowFlags(flags);
  UpdateWidgetVisibility();
}

void TForm::SetParent(TWinControl* AParent) {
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

void TForm::Show() {
  SetVisible(true);
  BringToFront();
}

void TForm::Hide() { SetVisible(false); }

void TForm::BringToFront() {
  if (!Visible()) return;
  Widget()->raise();
  if (Widget()->isWindow() && Widget()->isVisible()) Widget()->activateWindow();
}

void TForm::VisibleChanged() {
  if (Visible()) {
    HandleNeeded();
    DoShow();
    TWinControl::VisibleChanged();
  } else {
    TWinControl::VisibleChanged();
    DoHide();
  }
}

void TForm::UpdateWidgetVisibility() {
  // X11 cannot map an empty window, so a form of zero size stays unmapped.
  const bool mapped = Visible() && Width() > 0 && Height() > 0;
  if (Widget()->isVisible() != mapped) Widget()->setVisible(mapped);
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
      // Nothing touches the form after this.
      delete this;
      return;
    default:
      TWinControl::Dispatch(Message);
  }
}

void TForm::SetModalResult(int Value) {
  FModalResult = Value;
  if (!FModal || Value == mrNone) return;
  // A modal form closes like any other: OnCloseQuery and OnClose may keep it open.
  TCloseAction action = caHide;
  if (CloseQuery()) DoClose(action);
  else action = caNone;
  if (action == caNone) {
    FModalResult = mrNone;
    return;
  }
  if (FModalLoop) FModalLoop->exit();
  if (action == caFree) FFreeAfterModal = true;
}

int TForm::ShowModal() {
  if (FModal || Visible()) throw Exception("Cannot make a visible window modal");
  FModal = true;
  FModalResult = mrNone;
  FFreeAfterModal = false;
  Widget()->setWindowModality(Qt::ApplicationModal);
  Show();
  QEventLoop loop;
  FModalLoop = &loop;
  Application->EnterLoop(&loop);
  while (FModalResult == mrNone && !Application->Terminated()) loop.exec();
  Application->LeaveLoop(&loop);
  FModalLoop = nullptr;
  if (Application->Terminated() && FModalResult == mrNone) FModalResult = mrCancel;
  FModal = false;
  Hide();
  Widget()->setWindowModality(Qt::NonModal);
  const int result = FModalResult;
  if (FFreeAfterModal) Release();
  return result;
}
