#pragma once
#include "IQVSystemEvent.h"
#include "TQVString.h"
#include <cstdint>

class BQVSystemEvent : public virtual IQVSystemEvent {
public:
  // defaultTimeout is used by wait(-1); -2 makes every wait unlimited.
  BQVSystemEvent(bool manualReset, int32_t defaultTimeout, const TQVString& name);
  ~BQVSystemEvent() override;

protected:
  bool m_bManualReset;
  int32_t m_nDefaultTimeout;
  TQVString m_sName;
};
