#include "ModalWindows.h"

#include "TForm.h"
#include "TScreen.h"
#include "X11Server.h"

#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace {

// Guarded: a form freed while its modal loop runs leaves no dangling entry.
std::vector<QPointer<QWidget>>& openWindows() {
  static std::vector<QPointer<QWidget>> windows;
  return windows;
}

}  // namespace

namespace uidetail {

ModalWindowScope::ModalWindowScope(QWidget* Window) : FWindow(Window) {
  // A window of the program pressed or focused meanwhile was raised by the window
  // manager, and Qt keeps the input from it: the modal windows come back in front,
  // once the window manager has done.
  [[maybe_unused]] static const bool watching = [] {
    WatchWindowPresses([](TWinControl* Form) {
      const QWidget* top = TopModalWindow();
      if (top && Form->Widget() != top) QTimer::singleShot(0, [] { RaiseModalWindows(); });
    });
    return true;
  }();
  openWindows().push_back(Window);
}

ModalWindowScope::~ModalWindowScope() {
  auto& windows = openWindows();
  windows.erase(std::remove_if(windows.begin(), windows.end(),
                               [this](const QPointer<QWidget>& w) { return w.isNull() || w == FWindow.data(); }),
                windows.end());
  RaiseModalWindows();
}

namespace {

// Whether the window is an open modal window or the owner of one.
bool modalOrOwner(const QWidget* Window) {
  for (QWidget* window : openWindows()) {
    if (!window) continue;
    const QWindow* handle = window->windowHandle();
    if (window == Window || (handle && handle->transientParent() == Window->windowHandle())) return true;
  }
  return false;
}

}  // namespace

void RaiseModalWindows() {
  if (!TopModalWindow()) return;
  // A window manager raises the owner of a modal window in its place, with the owner's
  // other windows of its own layer: that cannot lift the modal window over a window that
  // stays on top. Those go down instead, still above the program's other windows, the
  // top one first, so that they keep their order.
  std::vector<QWidget*> down;
  for (int i = 0; Screen && i < Screen->FormCount(); ++i) {
    TForm* f = Screen->Forms(i);
    if (!f->Parent() && f->FormStyle() == fsStayOnTop && f->Widget()->isVisible() && !modalOrOwner(f->Widget()))
      down.push_back(f->Widget());
  }
  const std::vector<unsigned long> stacking = X11StackingOrder();
  const auto height = [&](const QWidget* w) {
    return std::find(stacking.begin(), stacking.end(), static_cast<unsigned long>(w->internalWinId())) - stacking.begin();
  };
  std::stable_sort(down.begin(), down.end(), [&](QWidget* a, QWidget* b) { return height(a) > height(b); });
  for (QWidget* w : down) w->lower();
  for (QWidget* window : openWindows())
    if (window && window->isVisible()) window->raise();
  // The most recent one keeps the keys: its buttons answer Enter and Esc.
  if (QWidget* top = TopModalWindow()) top->activateWindow();
}

QWidget* TopModalWindow() {
  const auto& windows = openWindows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it)
    if (*it && (*it)->isVisible()) return *it;
  return nullptr;
}

bool ShownWindow(const TForm* Form) {
  return Form && !Form->Parent() && Form->Visible() && Form->Widget()->isVisible();
}

bool AnyStayOnTop() {
  if (!Screen) return false;
  for (int i = 0; i < Screen->FormCount(); ++i) {
    const TForm* f = Screen->Forms(i);
    if (ShownWindow(f) && f->FormStyle() == fsStayOnTop) return true;
  }
  return false;
}

}  // namespace uidetail
