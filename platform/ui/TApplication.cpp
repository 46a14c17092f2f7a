/*
 * Drives the program's main thread from start to end. Initialize prepares Qt and the process-wide
 * settings, FormCreated adopts the first form as the main form, and Run loops until FTerminated is
 * set, then tears everything down. Losing the main form leads through Notification to Terminate,
 * which sets the flag and exits the loops listed in FLoops. Signals take the same route as a close
 * button: a pipe wakes the main thread, which posts WM_CLOSE to the main form. Initialize has to
 * come before Run, because the loops and the signal watch need the Qt application.
 */
#include "TApplication.h"

#include "InstanceLink.h"
#include "MainThread.h"
#include "MessageBox.h"
#include "SysUtils.h"
#include "SystemParameters.h"
#include "TForm.h"
#include "THintWindow.h"
#include "TScreen.h"
#include "WidgetHost.h"
#include "WinApi.h"
#include "X11Server.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

TApplication* Application = new TApplication;

namespace {

// Allocated on first use and not freed, so it can be read during static initialisation and at
// process exit alike.
std::vector<std::string>& arguments() {
  static std::vector<std::string>* args = new std::vector<std::string>;
  return *args;
}

// Throws EDisplayUnavailable unless the X display that the X11 platform would
// use accepts a connection: without one Qt aborts the process.
void checkDisplay() {
  // Only the first three characters count, so a value such as "xcb:option" is checked too, while
  // "offscreen" skips the test.
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && std::strncmp(platform, "xcb", 3) != 0) return;
  const char* name = std::getenv("DISPLAY");
  // xcb_connect reports failure through the connection's error state, and even a failed connection
  // has to be disconnected to free it.
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const bool ok = c && !xcb_connection_has_error(c);
  if (c) xcb_disconnect(c);
  if (ok) return;
  throw EDisplayUnavailable(name && *name ? "cannot open the X display \"" + std::string(name) + "\""
                                          : std::string("cannot open the X display (DISPLAY is not set)"));
}

// The dialogs and boxes that are open are answered with Cancel: their loops return, so
// that a close waiting for them can run.
void cancelModalWindows() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!widget->isVisible() || !widget->isModal()) continue;
    if (auto* dialog = qobject_cast<QDialog*>(widget)) {
      dialog->reject();
    } else if (auto* host = dynamic_cast<uidetail::WidgetHost*>(widget)) {
      // Posted rather than sent, so the form closes from its own message loop and not inside this
      // iteration.
      if (host->Control()) PostMessage(host->Control()->Handle(), WM_CLOSE, 0, 0);
    }
  }
}

// SIGTERM and SIGINT (the session's end, Ctrl+C) reach the main thread through a
// pipe; there they cancel the open dialogs, as nobody is left to answer them, and close
// the main form as its close button does, so the program ends through its own close.
int g_signalPipe[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls such as write are allowed. errno is
// restored because the interrupted code may be about to read it. A failed write can be ignored:
// the pipe does not block, and a full one already holds bytes that wake the notifier.
void onSessionEndSignal(int) {
  const int saved = errno;
  const char byte = 1;
  if (write(g_signalPipe[1], &byte, 1) < 0) {
  }
  errno = saved;
}

// While Run's loop runs; outside it the signals end the process as usual.
void watchSessionEndSignals(bool Watch) {
  if (!Watch) {
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    return;
  }
  static QSocketNotifier* notifier = nullptr;
  if (!notifier) {
    // Without a pipe the handlers are not installed, so the signals keep their default effect.
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
      char bytes[64];
      // Drains the pipe, otherwise the notifier would fire again at once. Several signals that
      // arrive together thus lead to one close.
      while (read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
      }
      cancelModalWindows();
      if (TForm* main = Application->MainForm()) PostMessage(main->Handle(), WM_CLOSE, 0, 0);
    });
  }
  struct sigaction sa {};
  sa.sa_handler = onSessionEndSignal;
  sigemptyset(&sa.sa_mask);
  // System calls interrupted by the signal resume where possible instead of failing with EINTR.
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

}  // namespace

TDialogLoopScope::TDialogLoopScope() { Application->EnterDialog(); }

TDialogLoopScope::~TDialogLoopScope() { Application->LeaveDialog(); }

// The program's own entry is not counted: the arguments {"app", "-x"} give 1, and an empty list
// gives 0, not -1.
int ParamCount() { return arguments().empty() ? 0 : static_cast<int>(arguments().size()) - 1; }

// Index 0 gives the resolved program path and not the stored argv[0]; an index out of range gives
// an empty string.
std::string ParamStr(int Index) {
  if (Index == 0) return Application->ExeName();
  if (Index < 0 || Index >= static_cast<int>(arguments().size())) return std::string();
  return arguments()[static_cast<size_t>(Index)];
}

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() = default;

std::string TApplication::ExeName() const {
  char buf[4096];
  // readlink writes no terminating zero, so the string is built from the returned length. A
  // failure gives an empty path.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

void TApplication::Initialize(int argc, char** argv) {
  // The first call that brings arguments wins; later calls leave the list as it is.
  if (argv && arguments().empty())
    for (int i = 0; i < argc; ++i) arguments().push_back(argv[i] ? argv[i] : "");
  if (!QApplication::instance()) {
    // Windows are placed at desktop coordinates, which only X11 honours.
    setenv("QT_QPA_PLATFORM", "xcb", 0);
    checkDisplay();
    // QApplication keeps references to argc and argv as long as it lives, so they are static. Only
    // the program name is passed on, which keeps Qt from interpreting the program's own options.
    static int qtArgc = 1;
    static std::string program = ExeName().empty() ? std::string("xlumo") : ExeName();
    static char* qtArgv[] = {program.data(), nullptr};
    FQtApp = std::make_unique<QApplication>(qtArgc, qtArgv);
  }
  // Ending the program is left to Terminate; hiding or closing the last window does not stop the
  // loop.
  QApplication::setQuitOnLastWindowClosed(false);
  // Qt sets the user's locale; numbers in files and values stay in the C locale.
  std::setlocale(LC_NUMERIC, "C");
  FormatSettings = TFormatSettings::System();
  uidetail::AttachInstanceServer();
  uidetail::WatchSystemParameters();
  uidetail::WatchWindowCloses();
  if (FTitle.empty()) {
    // Cuts at the first dot, so "tool.bin" gives the title "tool"; a name without a dot is kept
    // whole. A title set earlier stays.
    const std::string exe = ExtractFileName(ExeName());
    FTitle = exe.substr(0, exe.find('.'));
  }
}

void TApplication::FormCreated(TForm* Form) {
  Form->NotifyLoaded();
  Form->HandleNeeded();
  // Set last, so a form whose loading or handle creation throws does not become the main form.
  if (!FMainForm) FMainForm = Form;
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation != opRemove) return;
  if (AComponent == static_cast<TComponent*>(FHintWindow)) FHintWindow = nullptr;
  if (AComponent == static_cast<TComponent*>(FMainForm)) {
    FMainForm = nullptr;
    Terminate();
  }
}

void TApplication::Run() {
  if (FMainForm && !FTerminated) {
    FRunning = true;
    if (ShowMainForm) FMainForm->Show();
    if (QCoreApplication::instance()) watchSessionEndSignals(true);
    // If a loop returns while FTerminated is still false, a new one is started.
    while (!FTerminated) {
      QEventLoop loop;
      EnterLoop(&loop);
      loop.exec();
      LeaveLoop(&loop);
    }
    watchSessionEndSignals(false);
    FRunning = false;
  }
  uidetail::ShutDown();
  uidetail::StopInstanceServer();
  // Cleared before the components are destroyed, so that Notification does not take the main
  // form's removal for a close and call Terminate. This teardown also runs when the loop above was
  // skipped.
  FMainForm = nullptr;
  DestroyComponents();
}

void TApplication::ProcessMessages() {
  if (!QCoreApplication::instance()) return;
  ++FMessageDepth;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  --FMessageDepth;
}

void TApplication::HandleMessage() {
  if (!QCoreApplication::instance()) return;
  ++FMessageDepth;
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  --FMessageDepth;
}

void TApplication::Terminate() {
  FTerminated = true;
  for (QEventLoop* loop : FLoops) loop->exit();
}

void TApplication::EnterLoop(QEventLoop* Loop) {
  FLoops.push_back(Loop);
  if (FTerminated) Loop->exit();
}

void TApplication::LeaveLoop(QEventLoop* Loop) {
  // FLoops holds plain pointers, so a loop has to be removed before it is destroyed. The search is
  // by value, so loops may leave in a different order than they entered.
  FLoops.erase(std::remove(FLoops.begin(), FLoops.end(), Loop), FLoops.end());
}

void TApplication::Minimize() {
  FMinimized = true;
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TForm* f = Screen->Forms(i);
    if (f->Visible() && !f->Parent() && f->Widget()->isVisible()) f->SetWindowState(wsMinimized);
  }
}

void TApplication::Restore(TForm* Activated) {
  // Each restored window reports its restore; they are restored once.
  FMinimized = false;
  // Activated is only compared until it is found in the Screen's list, so null or a form no longer
  // listed is not dereferenced.
  bool activatedListed = false;
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TForm* f = Screen->Forms(i);
    if (f == Activated) activatedListed = true;
    if (f->WindowState() == wsMinimized) f->SetWindowState(wsNormal);
  }
  // Asked after the others were mapped, so the window manager handles it after theirs.
  if (!activatedListed) return;
  Activated->BringToFront();
  FRestored = Activated;
  FRestoredUntil = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  FRestoredReturns = 0;
}

// Hands the activation back to FRestored for at most ten seconds and five times. The sixth foreign
// activation raises the counter to 6 and ends the watch, which keeps the program from fighting the
// window manager forever.
void TApplication::FormActivated(TForm* Form) {
  if (!FRestored || Form == FRestored) return;
  bool listed = false;
  // FRestored may have been destroyed meanwhile, so it is looked up by address before it is used.
  for (int i = 0; i < Screen->FormCount(); ++i) listed = listed || Screen->Forms(i) == FRestored;
  if (!listed || std::chrono::steady_clock::now() > FRestoredUntil || ++FRestoredReturns > 5) {
    FRestored = nullptr;
    return;
  }
  if (FRestored->Visible() && FRestored->WindowState() != wsMinimized) FRestored->BringToFront();
}

void TApplication::BringToFront() {
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TForm* f = Screen->Forms(i);
    if (f->Visible() && !f->Parent()) f->BringToFront();
  }
}

// Must be called from inside a catch block; without a current exception it does nothing.
// Rethrowing sorts the exception by type, with EAbort caught ahead of the general handler, and a
// foreign type is wrapped in an Exception so that OnException still receives one.
void TApplication::HandleException(TObject* Sender) {
  std::exception_ptr current = std::current_exception();
  if (!current) return;
  try {
    std::rethrow_exception(current);
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    if (OnException)
      OnException(Sender, e);
    else
      ShowException(e);
  } catch (...) {
    const Exception e("Unknown exception");
    if (OnException)
      OnException(Sender, e);
    else
      ShowException(e);
  }
}

void TApplication::ShowException(const std::exception& E) {
  std::string text = E.what();
  // Compares character codes: letters and digits lie above '.', so "Disk full" becomes "Disk
  // full." while a text ending in '.', '!' or ')' stays. The unsigned cast puts the bytes of
  // non-ASCII letters above it as well.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  MessageBox(text, FTitle, MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const std::string& Text, const std::string& Caption, UINT Flags) {
  HWND owner = nullptr;
  return ::MessageBox(owner, Text, Caption.empty() ? FTitle : Caption, Flags);
}
