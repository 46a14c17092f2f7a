#pragma once
// A form: a top-level window (or one placed into another control) with show, close,
// activation and modal handling, a window region, window alpha and the interactive
// move of the window.
#include "InputState.h"
#include "TWinControl.h"

#include <functional>
#include <memory>

class QEventLoop;
class QRegion;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

enum : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrAll = 8,
};

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TFormStyle { fsNormal, fsStayOnTop };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
// Which window owns a top-level form while it shows; a window manager keeps an owned
// window above its owner. pmAuto: the owner of the form active when it shows, or that
// form itself; pmExplicit: PopupParent.
enum TPopupMode { pmNone, pmAuto, pmExplicit };

class TForm : public TWinControl {
public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;
  void BeforeDestruction() override;

  // Makes the form visible, brings it to the front and activates it. A form of zero
  // width or height is never mapped on the screen; Visible and OnShow still follow.
  void Show() override;
  void Hide() override;
  // Asks OnCloseQuery, then OnClose decides: hide (default), free, minimise or
  // nothing. Closing the main form ends the application; a modal form ends its loop.
  void Close();
  // Destroys the form from the message loop once the message being handled is done
  // and no loop is nested (a handler of the form may be waiting in one).
  void Release();
  // Shows the form and runs a nested loop until ModalResult is set; returns it.
  int ShowModal();
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int Value);
  bool Modal() const { return FModal; }
  virtual bool CloseQuery();

  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  TFormStyle FormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle Value);
  TWindowState WindowState() const;
  void SetWindowState(TWindowState Value);
  void BringToFront();
  void SetParent(TWinControl* AParent) override;
  bool QtEvent(QEvent* Event) override;

  TPopupMode PopupMode() const { return FPopupMode; }
  void SetPopupMode(TPopupMode Value);
  TForm* PopupParent() const { return FPopupParent; }
  // Sets pmExplicit (pmNone for nullptr); a shown form changes its owner at once.
  void SetPopupParent(TForm* Value);
  // The control whose caption is the window title while the form has none: the
  // title strip of a borderless form.
  void SetTitleControl(TControl* Value);

  // Whether the form is the active one, and the control that has (or gets) its focus.
  bool Active() const;
  TWinControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TWinControl* Control);
  // The form sees key events before its focused control.
  bool KeyPreview = false;

  // Window translucency: alpha 0 (clear) .. 255 (opaque) while AlphaBlend is on.
  bool AlphaBlend() const { return FAlphaBlend; }
  void SetAlphaBlend(bool Value);
  BYTE AlphaBlendValue() const { return FAlphaBlendValue; }
  void SetAlphaBlendValue(BYTE Value);

  // The canvas over the client area; OnPaint draws on it.
  TCanvas* Canvas() { return WindowCanvas(); }

  // Runs the interactive move: the window follows the pointer until no mouse button
  // is held; WM_MOVE after each step. What SendMessage(WM_SYSCOMMAND, 0xF012) runs.
  void MoveLoop();

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TMouseWheelEvent OnMouseWheel;

protected:
  bool IsTopLevelWindow() const override { return Parent() == nullptr; }
  void CreateParams(TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;
  void VisibleChanged() override;
  void UpdateWidgetVisibility() override;
  void TextChanged() override;
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& Action);
  virtual void Activate();
  virtual void Deactivate();
  virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos);
  virtual void Paint();
  void PaintWindow(HDC) override { Paint(); }

private:
  void ApplyWindowFlags();
  void ApplyAlpha();
  void ApplyOwner();
  void ApplyTitle();
  int FModalResult = mrNone;
  bool FModal = false;
  // The modal form stays on top: a window of the program did when it opened.
  bool FModalOnTop = false;
  bool FFreeAfterModal = false;
  bool FGone = false;
  QEventLoop* FModalLoop = nullptr;
  TFormBorderStyle FBorderStyle = bsSizeable;
  TFormStyle FFormStyle = fsNormal;
  bool FAlphaBlend = false;
  BYTE FAlphaBlendValue = 255;
  TWinControl* FActiveControl = nullptr;
  TWinControl* FFocusedControl = nullptr;
  TPopupMode FPopupMode = pmNone;
  TForm* FPopupParent = nullptr;
  // The owner taken when the form was last mapped.
  TForm* FOwnerForm = nullptr;
  TControl* FTitleControl = nullptr;
  // Cleared by the destructor: nested loops learn that the form went away.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  friend void uidetail::SetFocusedControl(TForm*, TWinControl*);
  friend TWinControl* uidetail::FocusedControl();
  friend void uidetail::ActivateForm(TForm*, bool);
  friend void uidetail::FocusControl(TWinControl*);
  friend void uidetail::ForgetControl(TControl*);
  friend void uidetail::ControlHidden(TControl*);
  friend void uidetail::FormGone(TForm*, bool);
};
