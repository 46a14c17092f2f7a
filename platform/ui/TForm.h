#pragma once
// A form: a top-level window (or one placed into another control) with show, close
// and modal handling.
#include "TWinControl.h"

#include <functional>

class QEventLoop;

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

class TForm : public TWinControl {
public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  // Makes the form visible and brings it to the front. A form of zero width or height
  // is never mapped on the screen; Visible and OnShow still follow.
  void Show() override;
  void Hide() override;
  // Asks OnCloseQuery, then OnClose decides: hide (default), free, minimise or
  // nothing. Closing the main form ends the application; a modal form ends its loop.
  void Close();
  // Destroys the form once the message being handled is done.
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

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnDestroy;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

protected:
  bool IsTopLevelWindow() const override { return Parent() == nullptr; }
  void Dispatch(TMessage& Message) override;
  void VisibleChanged() override;
  void UpdateWidgetVisibility() override;
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& Action);

private:
  void ApplyWindowFlags();
  int FModalResult = mrNone;
  bool FModal = false;
  bool FFreeAfterModal = false;
  QEventLoop* FModalLoop = nullptr;
  TFormBorderStyle FBorderStyle = bsSizeable;
  TFormStyle FFormStyle = fsNormal;
};
