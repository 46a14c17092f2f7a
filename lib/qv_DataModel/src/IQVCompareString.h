#pragma once
#include <cstdint>

class TQVString;

// Compares two value texts as values of one type under a compare mode
// (an EQVCondition code); unknown modes answer false.
class IQVCompareString {
public:
  virtual ~IQVCompareString() = default;
  virtual bool compare(const TQVString& first, const TQVString& second, int16_t mode) const = 0;
};
