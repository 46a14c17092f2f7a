#pragma once
#include "BQVConfigVariable.h"

// A 32-bit number; read in decimal, 0x hexadecimal or leading-0 octal.
class QVConfigInt : public BQVConfigVariable {
public:
  QVConfigInt(const TQVString& configurationName, const QVTagAddress& address,
              int32_t defaultValue, bool autoSave, bool loadIfExists);
  QVConfigInt() = default;
  QVConfigInt(const QVConfigInt& other) = default;
  QVConfigInt& operator=(const QVConfigInt& other);

  // Reads once; a number out of range throws "Conversion Error." and the value stays.
  int32_t getValue();
  void setValue(int32_t value);

private:
  int32_t m_nValue = 0;
};
