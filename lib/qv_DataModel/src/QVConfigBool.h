#pragma once
#include "BQVConfigVariable.h"

// A flag kept as "1" or "0".
class QVConfigBool : public BQVConfigVariable {
public:
  QVConfigBool(const TQVString& configurationName, const QVTagAddress& address, bool defaultValue,
               bool autoSave, bool loadIfExists);
  QVConfigBool() = default;
  QVConfigBool(const QVConfigBool& other) = default;
  QVConfigBool& operator=(const QVConfigBool& other);

  // Reads once; the text "1" is true, any other text false.
  bool getValue();
  void setValue(bool value);

private:
  bool m_bValue = false;
};
