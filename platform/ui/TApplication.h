#pragma once
// The application object: message loop, main form, exception display.
#include "Colors.h"
#include "SysUtils.h"
#include "TComponent.h"
#include "WinTypes.h"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QApplication;
class QEventLoop;
class TControl;
class TForm;
class THintWindow;

// What the hint machinery tells OnShowHint and the control (CM_HINTSHOW) before a hint shows.
struct THintInfo {
  TControl* HintControl = nullptr;
  TPoint HintPos;  // screen position of the hint window
  int HintMaxWidth = 0;
  TColor HintColor = clInfoBk;
  TRect CursorRect;  // in the control's client coordinates
  TPoint CursorPos;  // screen position of the pointer
  int ReshowTimeout = 0;
  int HideTimeout = 0;  // milliseconds; 0 keeps the hint
  std::string HintStr;
  void* HintData = nullptr;
};
using TShowHintEvent = std::function<void(std::string& HintStr, bool& CanShow, THintInfo& HintInfo)>;
using THintWindowClass = std::function<THintWindow*(TComponent* Owner)>;

// Initialize found no X display to open.
class EDisplayUnavailable : public Exception {
public:
  using Exception::Exception;
};

using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;

class TApplication : public TComponent {
public:
  TApplication();
  ~TApplication() override;

  // Creates the Qt application (unless one exists) with the process's arguments, picks
  // the X11 platform unless QT_QPA_PLATFORM is set, keeps LC_NUMERIC at "C" and reads
  // the user's number separators. Safe to call more than once. Throws
  // EDisplayUnavailable when the X11 platform cannot open its display.
  void Initialize(int argc = 0, char** argv = nullptr);
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Value) { FTitle = Value; }
  // The program file's full path.
  std::string ExeName() const;

  // Creates a form owned by the application (further arguments go to its constructor)
  // and its window handle; the first one becomes the main form.
  template <class T, class... Args>
  void CreateForm(T*& Reference, Args&&... args) {
    Reference = new T(this, std::forward<Args>(args)...);
    FormCreated(Reference);
  }
  TForm* MainForm() const { return FMainForm; }
  // Whether Run shows the main form.
  bool ShowMainForm = true;

  // Runs the message loop until the main form closes or Terminate is called; returns at
  // once without a main form. While it runs, SIGTERM and SIGINT (the session's end,
  // Ctrl+C) cancel the open dialogs and message boxes and close the main form as its
  // close button does. Afterwards posted messages and waiting synchronised calls are
  // refused, and the forms are destroyed.
  void Run();
  // Handles every pending event: posted messages, timers, input, paint and the calls
  // that threads wait for. Re-entrant.
  void ProcessMessages();
  // Waits for at least one event and handles what is pending.
  void HandleMessage();
  // An event handler below the current one waits in a message loop of its own
  // (ProcessMessages, HandleMessage, a modal form, a message box or a dialog): the
  // windows it runs in must outlive what is handled now. Each running loop counts
  // once; without Run the outermost ProcessMessages is the main loop.
  bool InNestedLoop() const {
    return FLoops.size() + static_cast<size_t>(FMessageDepth) + static_cast<size_t>(FDialogDepth) > 1;
  }
  void Terminate();
  bool Terminated() const { return FTerminated; }

  // Minimises every shown window of the program; while they are minimised this way,
  // the restore of any one of them restores all (Restore).
  void Minimize();
  bool Minimized() const { return FMinimized; }
  // Restores every minimised window. The window manager activates each window it
  // brings back: Activated, the one the user brought back, takes the activation back
  // and stands above the others.
  void Restore(TForm* Activated = nullptr);
  // A window of the program that the window system activated. After a restore, until
  // the user's next key or button in the program, another window that the window
  // manager activates as it comes back (a late map, say) hands the activation back to
  // the one the user brought back.
  void FormActivated(TForm* Form);
  // A key or a button pressed in one of the program's windows.
  void UserInput() { FRestored = nullptr; }
  void BringToFront();

  // Shows the exception being handled (OnException when set); the catch-all of every
  // event handler and message dispatch calls it. An EAbort is silent.
  void HandleException(TObject* Sender);
  void ShowException(const std::exception& E);
  TExceptionEvent OnException;

  // Hints: shown after HintPause over a control with ShowHint and a Hint, hidden after
  // HideTimeout or when the hint window's IsHintMsg says so. Switching them off frees
  // the hint window; switching them on makes one of HintWindowClass.
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  void SetHintWindowClass(THintWindowClass Class);
  template <class T>
  void SetHintWindowClass() {
    SetHintWindowClass([](TComponent* owner) -> THintWindow* { return new T(owner); });
  }
  THintWindow* HintWindow() const { return FHintWindow; }
  void CancelHint();
  TColor HintColor = clInfoBk;
  int HintPause = 500;
  int HintHidePause = 2500;
  TShowHintEvent OnShowHint;

  // A message box titled with Title unless a caption is given.
  int MessageBox(const std::string& Text, const std::string& Caption = std::string(), UINT Flags = 0);

  // Nested loops (modal forms, the move loop) register so that Terminate ends them.
  void EnterLoop(QEventLoop* Loop);
  void LeaveLoop(QEventLoop* Loop);
  // A loop that Qt runs itself (a message box, a system dialog): it counts for
  // InNestedLoop while it runs.
  void EnterDialog() { ++FDialogDepth; }
  void LeaveDialog() { --FDialogDepth; }

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void FormCreated(TForm* Form);
  std::string FTitle;
  TForm* FMainForm = nullptr;
  bool FTerminated = false;
  bool FMinimized = false;
  // The window the user brought back, until the user's next input or FRestoredUntil,
  // for a few returns at most.
  TForm* FRestored = nullptr;
  std::chrono::steady_clock::time_point FRestoredUntil;
  int FRestoredReturns = 0;
  bool FRunning = false;
  std::unique_ptr<QApplication> FQtApp;
  bool FShowHint = true;
  THintWindowClass FHintWindowClass;
  THintWindow* FHintWindow = nullptr;
  friend struct HintAccess;
  std::vector<QEventLoop*> FLoops;
  int FMessageDepth = 0;  // ProcessMessages and HandleMessage running
  int FDialogDepth = 0;   // message boxes and dialogs open
};

// Counts a message box or dialog as a nested loop while it lives.
class TDialogLoopScope {
public:
  TDialogLoopScope();
  ~TDialogLoopScope();
  TDialogLoopScope(const TDialogLoopScope&) = delete;
  TDialogLoopScope& operator=(const TDialogLoopScope&) = delete;
};

// The one application object; it lives until the process ends.
extern TApplication* Application;

// Runs fn inside the catch-all of the message loop: an exception goes to
// Application->HandleException(Sender) and does not leave the call.
template <class F>
void SafeCall(TObject* Sender, F&& fn) noexcept {
  try {
    fn();
  } catch (...) {
    try {
      Application->HandleException(Sender);
    } catch (...) {
    }
  }
}

// The process's command-line arguments as given to Initialize; ParamStr(0) is the program.
int ParamCount();
std::string ParamStr(int Index);
