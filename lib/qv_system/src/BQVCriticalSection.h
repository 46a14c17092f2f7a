/*
 * Common base of the lock classes; adds no state, leaves enter and leave abstract.
 */
#pragma once
#include "IQVCriticalSection.h"

class BQVCriticalSection : public virtual IQVCriticalSection {
public:
  ~BQVCriticalSection() override;
};
