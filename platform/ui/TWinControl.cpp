#include "TWinControl.h"

#include "HandleTable.h"
#include "TApplication.h"
#include "WidgetHost.h"

#include <QCloseEvent>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <stdexcept>

namespace uidetail {

WidgetHost::WidgetHost(TWinControl* control) : m_control(control) {}

bool WidgetHost::event(QEvent* e) {
  if (m_control) {
    bool taken = false;
    SafeCall(m_control, [&] { taken = m_control->QtEvent(e); });
    if (taken) return true;
  }
  return QWidget::event(e);
}

void WidgetHost::paintEvent(QPaintEvent*) {}

}  // namespace uidetail

using uidetail::WidgetHost;

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner), FWidget(new WidgetHost(this)) {
  FWidget->setAttribute(Qt::WA_DontShowOnScreen, false);
}

TWinControl::~TWinControl() {
  // Child controls stay alive (their owner frees them); they only lose their parent.
  while (!FControls.empty()) FControls.back()->SetParent(nullptr);
  if (FHandle) uidetail::UnregisterWindow(FHandle);
  FHandle = nullptr;
  static_cast<WidgetHost*>(FWidget)->Detach();
  delete FWidget;
}

QWidget* TWinControl::Widget() const { return FWidget; }

HWND TWinControl::Handle() {
  if (!FHandle) CreateWnd();
  return FHandle;
}

void TWinControl::CreateWnd() {
  if (FHandle) return;
  FHandle = uidetail::RegisterWindow(this, ClassName(), Caption(), IsTopLevelWindow());
}

TWinControl* TWinControl::FindControl(HWND Handle) { return uidetail::ControlOf(Handle); }

TControl* TWinControl::Controls(int Index) const {
  if (Index < 0 || Index >= ControlCount()) throw std::out_of_range("TWinControl::Controls");
  return FControls[static_cast<size_t>(Index)];
}

void TWinControl::InsertControl(TControl* AControl) {
  FControls.push_back(AControl);
  AControl->AssignParent(this);
}

void TWinControl::RemoveControl(TControl* AControl) {
  auto it = std::find(FControls.begin(), FControls.end(), AControl);
  if (it != FControls.end()) FControls.erase(it);
  if (AControl->Parent() == this) AControl->AssignParent(nullptr);
}

void TWinControl::SetParent(TWinControl* AParent) {
  if (AParent == Parent()) return;
  if (AParent == this) throw std::invalid_argument("A control cannot be its own parent");
  TControl::SetParent(AParent);
  FWidget->setParent(AParent ? AParent->Widget() : nullptr, AParent ? Qt::Widget : Qt::Window);
  if (FHandle) uidetail::SetWindowTopLevel(FHandle, IsTopLevelWindow());
  FApplied = TRect();
  ApplyBounds();
  UpdateWidgetVisibility();
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TWinControl::BoundsChanged(bool Resized) {
  ApplyBounds();
  UpdateWidgetVisibility();
  TControl::BoundsChanged(Resized);
}

void TWinControl::ApplyBounds() {
  const TRect r = BoundsRect();
  if (r == FApplied) return;
  FApplied = r;
  const int w = std::max(1, r.Width());
  const int h = std::max(1, r.Height());
  if (FWidget->isWindow()) {
    FWidget->move(r.left, r.top);
    FWidget->resize(w, h);
  } else {
    FWidget->setGeometry(r.left, r.top, w, h);
  }
}

void TWinControl::VisibleChanged() { UpdateWidgetVisibility(); }

void TWinControl::UpdateWidgetVisibility() { FWidget->setVisible(Visible()); }

void TWinControl::TextChanged() {
  if (FHandle) uidetail::SetWindowCaption(FHandle, Caption());
  if (FWidget->isWindow()) FWidget->setWindowTitle(QString::fromStdString(Caption()));
}

void TWinControl::MainWndProc(TMessage& Message) {
  try {
    WndProc(Message);
  } catch (...) {
    Application->HandleException(this);
  }
}

bool TWinControl::QtEvent(QEvent* Event) {
  switch (Event->type()) {
    case QEvent::Move:
    case QEvent::Resize: {
      // Take the window system's changes; echoes of our own placement are ignored.
      const QPoint p = FWidget->pos();
      const QSize s = FWidget->size();
      const TRect r = Bounds(p.x(), p.y(), s.width(), s.height());
      if (r == FApplied) return false;
      if (Width() == 0 || Height() == 0) return false;  // a placeholder 1x1 widget
      FApplied = r;
      StoreBounds(r.left, r.top, r.Width(), r.Height());
      return false;
    }
    case QEvent::Close: {
      // The window system's close button asks the window to close; it closes itself.
      Event->ignore();
      Perform(WM_CLOSE);
      return true;
    }
    default:
      return false;
  }
}
