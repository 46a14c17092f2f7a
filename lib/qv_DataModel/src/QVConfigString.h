/*
 * Declares the text entry that larger configured elements use for their children, with reading put
 * off until the value is asked for.
 */
#pragma once
#include "BQVConfigVariable.h"

// A text value.
class QVConfigString : public BQVConfigVariable {
public:
  QVConfigString(const TQVString& configurationName, const QVTagAddress& address,
                 const TQVString& defaultValue, bool autoSave);
  QVConfigString() = default;
  QVConfigString(const QVConfigString& other) = default;
  QVConfigString& operator=(const QVConfigString& other);

  // Reads once.
  const TQVString& getValue();
  // The copy is unaffected by a later setValue, unlike the reference from getValue.
  TQVString getValueCopy() { return getValue(); }
  void setValue(const TQVString& value);

private:
  TQVString m_strValue;
};
