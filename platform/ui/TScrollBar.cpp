/*
 * Keeps range, position and step sizes in its own fields and mirrors them into a Qt bar. Calls
 * from the program that move the position or range end in SetParams, which clamps, stores, loads
 * the Qt bar and then reports a change. User actions arrive from Qt in userAction, which works out
 * a new position, lets the scroll handler alter it and then takes the same SetParams path.
 */
#include "TScrollBar.h"

#include "TApplication.h"

#include <QScrollBar>

TScrollBar::TScrollBar(TComponent* AOwner)
    : TNativeControl(AOwner, new QScrollBar(Qt::Horizontal)), FBar(static_cast<QScrollBar*>(Widget())) {
  ControlStyle = csDoubleClicks | csOpaque;
  SetBounds(0, 0, 121, 17);
  FBar->setTracking(true);
  QObject::connect(FBar, &QAbstractSlider::actionTriggered,
                   [this](int action) { SafeCall(this, [&] { userAction(action); }); });
  QObject::connect(FBar, &QAbstractSlider::sliderReleased, [this] {
    SafeCall(this, [this] {
      int pos = FBar->sliderPosition();
      Scroll(scPosition, pos);
      SetPosition(pos);
      int end = FPosition;
      Scroll(scEndScroll, end);
    });
  });
  syncBar();
}

void TScrollBar::syncBar() {
  // While this is set, userAction ignores whatever Qt reports because of the setters below.
  FSyncing = true;
  FBar->setRange(FMin, FMax);
  FBar->setSingleStep(FSmallChange);
  // The page size gives the thumb its length, but userAction still pages by FLargeChange.
  FBar->setPageStep(FPageSize > 0 ? FPageSize : FLargeChange);
  FBar->setValue(FPosition);
  FBar->setSliderPosition(FPosition);
  FSyncing = false;
}

void TScrollBar::SetKind(TScrollBarKind Value) {
  if (Value == FKind) return;
  FKind = Value;
  FBar->setOrientation(Value == sbVertical ? Qt::Vertical : Qt::Horizontal);
  // Swaps the sides: 121 by 17 becomes 17 by 121.
  SetBounds(Left(), Top(), Height(), Width());
}

void TScrollBar::SetParams(int APosition, int AMin, int AMax) {
  if (AMax < AMin) throw EInvalidOperation("Scroll bar property out of range");
  if (APosition < AMin) APosition = AMin;
  if (APosition > AMax) APosition = AMax;
  FMin = AMin;
  FMax = AMax;
  // Compared after clamping: position 80 under a new maximum of 50 becomes 50 and counts as a
  // change.
  const bool changed = APosition != FPosition;
  FPosition = APosition;
  syncBar();
  if (changed) Change();
}

void TScrollBar::SetSmallChange(int Value) {
  FSmallChange = Value;
  syncBar();
}

void TScrollBar::SetLargeChange(int Value) {
  FLargeChange = Value;
  syncBar();
}

void TScrollBar::SetPageSize(int Value) {
  if (Value < 0 || Value > FMax - FMin + 1) return;
  FPageSize = Value;
  syncBar();
}

void TScrollBar::Change() {
  if (OnChange) OnChange(this);
}

void TScrollBar::Scroll(TScrollCode ScrollCode, int& ScrollPos) {
  if (OnScroll) OnScroll(this, ScrollCode, ScrollPos);
}

// A step, page, end or drag of the user: the position Qt computed, through OnScroll.
void TScrollBar::userAction(int action) {
  if (FSyncing) return;
  TScrollCode code;
  // Steps count from FPosition and may pass the limits: 100 plus 1 reaches the handler as 101, and
  // SetPosition brings it back to 100.
  int pos = FPosition;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = scLineDown; pos += FSmallChange; break;
    case QAbstractSlider::SliderSingleStepSub: code = scLineUp; pos -= FSmallChange; break;
    case QAbstractSlider::SliderPageStepAdd: code = scPageDown; pos += FLargeChange; break;
    case QAbstractSlider::SliderPageStepSub: code = scPageUp; pos -= FLargeChange; break;
    case QAbstractSlider::SliderToMinimum: code = scTop; pos = FMin; break;
    case QAbstractSlider::SliderToMaximum: code = scBottom; pos = FMax; break;
    case QAbstractSlider::SliderMove: code = scTrack; pos = FBar->sliderPosition(); break;
    default: return;
  }
  Scroll(code, pos);
  SetPosition(pos);
  // Qt applies what the control decided.
  FBar->setSliderPosition(FPosition);
  // A drag gets its scEndScroll from the sliderReleased handler instead.
  if (code != scTrack) {
    int end = FPosition;
    Scroll(scEndScroll, end);
  }
}
