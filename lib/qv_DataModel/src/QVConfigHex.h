#pragma once
#include "BQVConfigVariable.h"

// A number kept as hexadecimal text, with or without a leading 0x.
class QVConfigHex : public BQVConfigVariable {
public:
  QVConfigHex(const TQVString& configurationName, const QVTagAddress& address,
              const TQVString& defaultValue, bool autoSave, bool loadIfExists);
  QVConfigHex() = default;
  QVConfigHex(const QVConfigHex& other) = default;
  QVConfigHex& operator=(const QVConfigHex& other);

  // Reads once; text without hexadecimal digits gives 0, never an error.
  int32_t getValue();
  void setValue(const TQVString& value);

private:
  TQVString m_strValue = "0x0000";
};
