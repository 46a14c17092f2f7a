#pragma once
// A timer that calls OnTimer on the main thread every Interval milliseconds while
// Enabled and Interval is above 0. Setting Enabled or Interval starts the count again.
#include "TComponent.h"

#include <memory>

class QTimer;

class TTimer : public TComponent {
public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  unsigned Interval() const { return FInterval; }
  void SetInterval(unsigned Value);

  TNotifyEvent OnTimer;

private:
  void UpdateTimer();
  void Fire();
  bool FEnabled = true;
  bool FFiring = false;
  unsigned FInterval = 1000;
  std::unique_ptr<QTimer> FTimer;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};
