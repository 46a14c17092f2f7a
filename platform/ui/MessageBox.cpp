#include "MessageBox.h"

#include "InputState.h"
#include "MainThread.h"
#include "ModalWindows.h"
#include "TApplication.h"
#include "TForm.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

std::atomic<IMessageBoxBackend*> g_backend{nullptr};
// Main thread only: boxes are shown there.
std::function<bool()>& heldWhile() {
  static std::function<bool()>* held = new std::function<bool()>;
  return *held;
}

// The boxes open now, with the window each belongs to (a handle: it may go first).
struct TListedBox {
  int Id;
  QPointer<QMessageBox> Box;
  HWND Owner;
};

std::vector<TListedBox>& listedBoxes() {
  static std::vector<TListedBox>* boxes = new std::vector<TListedBox>;
  return *boxes;
}

class TListedBoxScope {
public:
  TListedBoxScope(QMessageBox* Box, HWND Owner) : FId(++lastId()) { listedBoxes().push_back({FId, Box, Owner}); }
  ~TListedBoxScope() {
    auto& boxes = listedBoxes();
    boxes.erase(std::remove_if(boxes.begin(), boxes.end(), [this](const TListedBox& b) { return b.Id == FId; }),
                boxes.end());
  }
  TListedBoxScope(const TListedBoxScope&) = delete;
  TListedBoxScope& operator=(const TListedBoxScope&) = delete;

private:
  static int& lastId() {
    static int id = 0;
    return id;
  }
  int FId;
};

// The window a box belongs to: the one named when it is a shown window, else
// the active form; none when neither is shown.
TForm* ownerForm(HWND owner) {
  if (TForm* named = dynamic_cast<TForm*>(TWinControl::FindControl(owner)); uidetail::ShownWindow(named)) return named;
  if (TForm* active = uidetail::ActiveForm(); uidetail::ShownWindow(active)) return active;
  return nullptr;
}

// The standard buttons speak the interface's language, German, as the system's
// own boxes do on the desktops the program is made for.
struct Button {
  int id;
  QMessageBox::StandardButton qt;
  const char* text;
};

std::vector<Button> buttonsOf(UINT type) {
  const Button ok{IDOK, QMessageBox::Ok, "OK"}, cancel{IDCANCEL, QMessageBox::Cancel, "Abbrechen"},
      abort{IDABORT, QMessageBox::Abort, "&Abbrechen"}, retry{IDRETRY, QMessageBox::Retry, "&Wiederholen"},
      ignore{IDIGNORE, QMessageBox::Ignore, "&Ignorieren"}, yes{IDYES, QMessageBox::Yes, "&Ja"},
      no{IDNO, QMessageBox::No, "&Nein"};
  switch (type & 0xF) {
    case MB_OKCANCEL: return {ok, cancel};
    case MB_ABORTRETRYIGNORE: return {abort, retry, ignore};
    case MB_YESNOCANCEL: return {yes, no, cancel};
    case MB_YESNO: return {yes, no};
    case MB_RETRYCANCEL: return {retry, cancel};
    default: return {ok};
  }
}

// A box closed by the window system: Cancel where there is one, else the only button.
int closedAnswer(UINT type) {
  const auto buttons = buttonsOf(type);
  for (const Button& b : buttons)
    if (b.id == IDCANCEL) return IDCANCEL;
  return buttons.size() == 1 ? buttons.front().id : IDCANCEL;
}

int showQt(HWND owner, const std::string& text, const std::string& caption, UINT type) {
  if (!QApplication::instance()) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return 0;
  }
  // A box without a parent widget: a parent freed while the box is open would
  // free the box too. It is a transient window of its owner instead, and above
  // the program's windows as long as it is open (a modal box behind a window
  // would leave every click ignored).
  QMessageBox box;
  if (uidetail::AnyStayOnTop()) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.setWindowTitle(QString::fromStdString(caption));
  box.setText(QString::fromStdString(text));
  switch (type & 0xF0) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon);
  }
  const auto buttons = buttonsOf(type);
  QMessageBox::StandardButtons set;
  for (const Button& b : buttons) set |= b.qt;
  box.setStandardButtons(set);
  for (const Button& b : buttons) box.button(b.qt)->setText(QString::fromUtf8(b.text));
  const size_t def = (type & 0xF00) >> 8;
  box.setDefaultButton(buttons[def < buttons.size() ? def : 0].qt);
  if (type & (MB_TOPMOST | MB_SYSTEMMODAL)) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  // After the flags: changing them makes the window anew.
  TForm* form = ownerForm(owner);
  if (form) {
    box.winId();
    if (QWindow* window = box.windowHandle()) window->setTransientParent(form->Widget()->windowHandle());
  }
  const TListedBoxScope listed(&box, form ? form->Handle() : nullptr);
  const uidetail::ModalWindowScope open(&box);
  const int chosen = box.exec();
  for (const Button& b : buttons)
    if (chosen == b.qt) return b.id;
  return closedAnswer(type);
}

}  // namespace

std::vector<TOpenMessageBox> OpenMessageBoxes() {
  std::vector<TOpenMessageBox> open;
  for (const TListedBox& listed : listedBoxes()) {
    if (!listed.Box || !listed.Box->isVisible()) continue;
    const QRect r = listed.Box->frameGeometry();
    open.push_back({listed.Id, Bounds(r.x(), r.y(), r.width(), r.height()),
                    dynamic_cast<TForm*>(TWinControl::FindControl(listed.Owner))});
  }
  return open;
}

void MoveMessageBox(int Id, int Left, int Top) {
  for (const TListedBox& listed : listedBoxes())
    if (listed.Id == Id && listed.Box) listed.Box->move(Left, Top);
  uidetail::RaiseModalWindows();
}

IMessageBoxBackend* SetMessageBoxBackend(IMessageBoxBackend* backend) { return g_backend.exchange(backend); }

void SetMessageBoxesHeld(std::function<bool()> Held) { heldWhile() = std::move(Held); }

int MessageBox(HWND hWnd, const std::string& text, const std::string& caption, UINT uType) {
  int result = 0;
  auto show = [&] {
    if (const std::function<bool()>& held = heldWhile(); held && held()) {
      std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
      result = closedAnswer(uType);
      return;
    }
    // The box waits in a loop of its own: handlers below it must come back first.
    const TDialogLoopScope dialog;
    if (IMessageBoxBackend* b = g_backend.load())
      result = b->Show(hWnd, text, caption, uType);
    else
      result = showQt(hWnd, text, caption, uType);
  };
  // The main thread shows boxes also after the message loop (an error at the exit).
  if (uidetail::IsMainThread())
    show();
  else
    uidetail::RunOnMain(show);
  return result;
}
