/*
 * Keeps a text that is fetched on first use and written back on change when auto-save is on.
 */
#include "QVConfigString.h"

QVConfigString::QVConfigString(const TQVString& configurationName, const QVTagAddress& address,
                               const TQVString& defaultValue, bool autoSave)
    : BQVConfigVariable(configurationName, address, autoSave, false),
      m_strValue(defaultValue) {}

QVConfigString& QVConfigString::operator=(const QVConfigString& other) {
  BQVConfigVariable::operator=(other);
  setValue(other.m_strValue);
  return *this;
}

const TQVString& QVConfigString::getValue() {
  // A failed read leaves m_strValue alone, so the caller gets the default or the text last set.
  if (!m_bLoaded && readValue()) m_strValue = m_strText;
  return m_strValue;
}

void QVConfigString::setValue(const TQVString& value) {
  m_strValue = value;
  if (!m_bAutoSave) return;
  m_strText = value;
  writeValue();
}
