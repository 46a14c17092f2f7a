#pragma once
#include "BQVSystemEvent.h"
#include <memory>

struct QVEventState;

// An event over a mutex and a condition variable. Names are shared within the
// process: an event made with a name that exists opens that event (and takes
// its reset behaviour).
class QVSystemEvent_Win32 : public BQVSystemEvent {
public:
  QVSystemEvent_Win32(bool manualReset, int32_t defaultTimeout, const TQVString& name);
  ~QVSystemEvent_Win32() override;
  QVSystemEvent_Win32(const QVSystemEvent_Win32&) = delete;
  QVSystemEvent_Win32& operator=(const QVSystemEvent_Win32&) = delete;

  void set() override;
  void reset() override;
  void pulse() override;
  bool wait(int32_t timeout) override;
  bool poll() override;

private:
  QVEventState& state(const char* failure, int line) const;
  bool waitFor(uint32_t milliseconds);

  std::shared_ptr<QVEventState> m_pHandle;
};
