#pragma once
// The modal windows open now, message boxes and modal forms, the most recent last. While
// one is open it stays above the program's windows and keeps the keys, as a modal window
// does on Windows: one left behind another window would leave every click ignored.
// Internal to platform/ui; main thread only.
#include <QPointer>
#include <QWidget>

class TForm;

namespace uidetail {

// Keeps the window in the list of open modal windows while the scope lives.
class ModalWindowScope {
public:
  explicit ModalWindowScope(QWidget* Window);
  // The modal window below it, if any, comes up again and takes the keys.
  ~ModalWindowScope();
  ModalWindowScope(const ModalWindowScope&) = delete;
  ModalWindowScope& operator=(const ModalWindowScope&) = delete;

private:
  QPointer<QWidget> FWindow;
};

// Raises the open modal windows over the program's windows, the most recent on top, and
// activates that one; called whenever one of the program's windows was raised or mapped.
void RaiseModalWindows();
// The most recent open modal window that is shown, or null.
QWidget* TopModalWindow();
// Whether the form is a top-level window of the program that is shown now.
bool ShownWindow(const TForm* Form);
// Whether a shown window of the program stays on top of others; a modal window opened
// now must then stay on top as well to be seen.
bool AnyStayOnTop();

}  // namespace uidetail
