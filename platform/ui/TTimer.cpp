#include "TTimer.h"

#include "TApplication.h"

#include <QTimer>

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), FTimer(std::make_unique<QTimer>()) {
  FTimer->setTimerType(Qt::PreciseTimer);
  QObject::connect(FTimer.get(), &QTimer::timeout, [this] { Fire(); });
  UpdateTimer();
}

TTimer::~TTimer() {
  *FAlive = false;
  FTimer->stop();
  // A handler that frees its own timer: Qt is still inside the timer's event.
  if (FFiring) FTimer.release()->deleteLater();
}

void TTimer::Fire() {
  if (!OnTimer) return;
  // The handler may destroy this timer.
  const std::shared_ptr<bool> alive = FAlive;
  FFiring = true;
  SafeCall(this, [this] { OnTimer(this); });
  if (*alive) FFiring = false;
}

void TTimer::SetEnabled(bool Value) {
  FEnabled = Value;
  UpdateTimer();
}

void TTimer::SetInterval(unsigned Value) {
  FInterval = Value;
  UpdateTimer();
}

void TTimer::UpdateTimer() {
  FTimer->stop();
  if (FEnabled && FInterval > 0) FTimer->start(static_cast<int>(FInterval));
}
