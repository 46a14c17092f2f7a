#include "ModalWindows.h"

#include "TForm.h"
#include "TScreen.h"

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

ModalWindowScope::ModalWindowScope(QWidget* Window) : FWindow(Window) { openWindows().push_back(Window); }

ModalWindowScope::~ModalWindowScope() {
  auto& windows = openWindows();
  windows.erase(std::remove_if(windows.begin(), windows.end(),
                               [this](const QPointer<QWidget>& w) { return w.isNull() || w == FWindow.data(); }),
                windows.end());
  RaiseModalWindows();
}

void RaiseModalWindows() {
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

bool AnyStayOnTop() {
  if (!Screen) return false;
  for (int i = 0; i < Screen->FormCount(); ++i) {
    const TForm* f = Screen->Forms(i);
    if (!f->Parent() && f->Visible() && f->Widget()->isVisible() && f->FormStyle() == fsStayOnTop) return true;
  }
  return false;
}

}  // namespace uidetail
