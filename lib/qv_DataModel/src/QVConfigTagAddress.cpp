/*
 * Builds a tag address from repeated TagElement children, one step per child in element order.
 */
#include "QVConfigTagAddress.h"
#include "QVConfigList.h"

QVConfigTagAddress::QVConfigTagAddress(const TQVString& configurationName,
                                       const QVTagAddress& address,
                                       const QVTagAddress& defaultValue, bool autoSave,
                                       bool loadIfExists)
    : BQVConfigVariable(configurationName, address, autoSave, loadIfExists),
      m_value(defaultValue) {}

QVConfigTagAddress::QVConfigTagAddress(const QVConfigTagAddress& other)
    : BQVConfigVariable(other), m_value(other.m_value) {}

const QVTagAddress& QVConfigTagAddress::getValue() {
  if (!m_bLoaded) read();
  return m_value;
}

void QVConfigTagAddress::read() {
  const QVTagAddress first = m_address + QVTagAddressElement("TagElement", 0);
  const QVConfigTagAddressElement prototype(m_strConfigurationName, first, QVTagAddressElement(),
                                            false, m_bLoadIfExists);
  QVConfigList<QVConfigTagAddressElement> list(m_strConfigurationName, first, prototype, false,
                                                m_bLoadIfExists);
  // Drops the default as well, so the result holds just the steps found; two TagElement children,
  // at index 0 and 1, give an address of two steps.
  m_value.clear();
  int32_t k = 0;
  for (QVConfigTagAddressElement& entry : list.read()) {
    m_value.pushBack(entry.getValue());
    m_entries[k++] = entry;
  }
  // Marked at the end, so a step whose index fails to convert leaves the address unread, and the
  // next getValue starts again from an empty value.
  m_bLoaded = true;
}
