/*
 * Keeps a flag that is fetched from the configuration on first use and written back on change when
 * auto-save is on.
 */
#include "QVConfigBool.h"

QVConfigBool::QVConfigBool(const TQVString& configurationName, const QVTagAddress& address,
                           bool defaultValue, bool autoSave, bool loadIfExists)
    : BQVConfigVariable(configurationName, address, autoSave, loadIfExists),
      m_bValue(defaultValue) {}

QVConfigBool& QVConfigBool::operator=(const QVConfigBool& other) {
  BQVConfigVariable::operator=(other);
  // Going through setValue lets an assignment write the text too when auto-save is on.
  setValue(other.m_bValue);
  return *this;
}

bool QVConfigBool::getValue() {
  if (!m_bLoaded && readValue()) m_bValue = m_strText == "1";
  return m_bValue;
}

void QVConfigBool::setValue(bool value) {
  m_bValue = value;
  if (!m_bAutoSave) return;
  m_strText = value ? "1" : "0";
  writeValue();
}
