#pragma once
// A control over a Qt widget where the user types or picks (edit, combo box, lists,
// tree, memo, scroll bar). Mouse and keys go through the control's window procedure
// first (OnMouseDown, OnKeyDown, OnKeyPress ...); what the handlers leave (a key not
// zeroed, a character not cancelled or a changed one) then reaches the Qt widget. A
// click focuses the control, as a native control takes the focus.
//
// A control with a band of its own around the widget (the non-client band, or
// OwnBand) or with graphic children paints them over what the widget painted, in the
// widget's paint event; a mouse press on a graphic child goes to that child only.
#include "TWinControl.h"

#include <QString>
#include <QtGlobal>

class QWidget;

class TNativeControl : public TWinControl {
public:
  ~TNativeControl() override;

protected:
  TNativeControl(TComponent* AOwner, QWidget* Widget);
  bool QtEvent(QEvent* Event) override;
  void WndProc(TMessage& Message) override;
  // Child widgets whose input counts as the control's (a viewport, an inner edit).
  void WatchChild(QWidget* Child);
  // Colour and font of the control applied to the widget.
  virtual void ApplyAppearance();
  // Runs Qt's own handling of an event that the control passes on.
  bool Forwarding() const { return FForwarding; }
  // The outer band that the control draws itself (through WM_NCPAINT or GetWindowDC)
  // over the widget: the non-client band unless a subclass says more.
  virtual TRect OwnBand() const { return NonClientMargins(); }

private:
  struct PendingKey {
    bool active = false;
    bool keyPassed = false;
    bool charSeen = false;
    char32_t charAfter = 0;
  };
  bool routeKey(QEvent* Event);
  bool routeMouse(QEvent* Event);
  void forward(QEvent* Event);
  bool paintOverWidget(QEvent* Event);
  PendingKey FPending;
  bool FForwarding = false;
  // The last mouse event routed: Qt hands an event that a child ignores on to its
  // parent, and the control must hear of it once.
  const QEvent* FLastMouse = nullptr;
  int FLastMouseType = 0;
  qint64 FLastMouseTime = -1;
  bool FLastToChild = false;  // it went to a graphic child
  friend class NativeChildFilter;
};

// The Qt font of a form-library font.
class QFont;
class TFont;
QFont QtFontOf(TFont* Font);
