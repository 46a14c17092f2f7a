/*
 * Keeps a number in memory, parsing the configuration's text on first use and turning the number
 * back into text when auto-save is on.
 */
#include "QVConfigInt.h"

QVConfigInt::QVConfigInt(const TQVString& configurationName, const QVTagAddress& address,
                         int32_t defaultValue, bool autoSave, bool loadIfExists)
    : BQVConfigVariable(configurationName, address, autoSave, loadIfExists),
      m_nValue(defaultValue) {}

QVConfigInt& QVConfigInt::operator=(const QVConfigInt& other) {
  BQVConfigVariable::operator=(other);
  setValue(other.m_nValue);
  return *this;
}

int32_t QVConfigInt::getValue() {
  // When readValue fails, the value held so far, at first the default, is returned.
  if (!m_bLoaded && readValue()) m_nValue = m_strText.toLong();
  return m_nValue;
}

void QVConfigInt::setValue(int32_t value) {
  m_nValue = value;
  if (!m_bAutoSave) return;
  m_strText = TQVString().setNumber(value);
  writeValue();
}
