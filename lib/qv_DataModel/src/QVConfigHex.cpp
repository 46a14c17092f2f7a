/*
 * Keeps a number in its text form, fetching it on first use and converting it to an integer at
 * each getValue call.
 */
#include "QVConfigHex.h"

QVConfigHex::QVConfigHex(const TQVString& configurationName, const QVTagAddress& address,
                         const TQVString& defaultValue, bool autoSave, bool loadIfExists)
    : BQVConfigVariable(configurationName, address, autoSave, loadIfExists),
      m_strValue(defaultValue) {}

QVConfigHex& QVConfigHex::operator=(const QVConfigHex& other) {
  BQVConfigVariable::operator=(other);
  // When auto-save is on, an assignment writes the copied text through setValue.
  setValue(other.m_strValue);
  return *this;
}

int32_t QVConfigHex::getValue() {
  if (!m_bLoaded && readValue()) m_strValue = m_strText;
  return m_strValue.hexToLong();
}

void QVConfigHex::setValue(const TQVString& value) {
  m_strValue = value;
  if (!m_bAutoSave) return;
  m_strText = value;
  writeValue();
}
