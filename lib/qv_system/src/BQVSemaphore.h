/*
 * Holds the name and count that a derived semaphore works with; enter stays abstract, so this
 * class cannot be instantiated.
 */
#pragma once
#include "IQVSemaphore.h"
#include "TQVString.h"
#include <cstdint>

class BQVSemaphore : public IQVSemaphore {
public:
  BQVSemaphore(const TQVString& name, int32_t count);
  ~BQVSemaphore() override;

  const TQVString& getName() const { return m_name; }

protected:
  TQVString m_name;
  int32_t m_count;
};
