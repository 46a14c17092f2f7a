#pragma once
#include <cstdint>

class IQVCompareString;

// Picks the comparer for a value-type code. Process-wide, created on first
// use, destroyed at exit; a use after that throws "Dead Reference Detected".
class QVCompareObjectFactory {
public:
  static QVCompareObjectFactory& instance();

  // A new comparer that the caller deletes, or null for a code without one
  // (0, 11, 13 and above).
  IQVCompareString* createComparer(uint8_t valueType) const;
};
