/*
 * Assembles one step of a tag address from four separate entries that read themselves on first
 * use. Moving the element moves the four entries, and getValue combines their current values into
 * a new step.
 */
#include "QVConfigTagAddressElement.h"

// The parts never save and never load a file by path, whatever the flags.
QVConfigTagAddressElement::QVConfigTagAddressElement(const TQVString& configurationName,
                                                     const QVTagAddress& address,
                                                     const QVTagAddressElement& defaultStep,
                                                     bool autoSave, bool loadIfExists)
    : BQVConfigVariable(configurationName, address, autoSave, loadIfExists),
      m_value(defaultStep),
      m_group(configurationName, below(address, "Group"), "0", false, false),
      m_element(configurationName, below(address, "Element"), "0", false, false),
      m_index(configurationName, below(address, "Index"), 0, false, false),
      m_name(configurationName, below(address, "Name"), TQVString(), false) {}

QVConfigTagAddressElement& QVConfigTagAddressElement::operator=(
    const QVConfigTagAddressElement& other) {
  BQVConfigVariable::operator=(other);
  m_element = other.m_element;
  m_group = other.m_group;
  m_index = other.m_index;
  m_name = other.m_name;
  return *this;
}

const QVTagAddressElement& QVConfigTagAddressElement::getValue() {
  const TQVString name = m_name.getValue();
  const int32_t index = m_index.getValue();
  const int32_t element = m_element.getValue();
  const int32_t group = m_group.getValue();
  // Only the low 16 bits are kept, the width of a DICOM group or element number: 0x7FE0 passes
  // unchanged, 0x12345 becomes 0x2345. A step given by name alone gets 0 for both, from the
  // default text "0".
  m_value = QVTagAddressElement(static_cast<uint16_t>(group & 0xFFFF),
                                static_cast<uint16_t>(element & 0xFFFF), index, name);
  return m_value;
}

// QVConfigList relies on this to turn a copied prototype into the entry at the next index; parts
// not moved would read the prototype's children.
void QVConfigTagAddressElement::setTagAddress(const QVTagAddress& address) {
  BQVConfigVariable::setTagAddress(address);
  m_group.setTagAddress(below(address, "Group"));
  m_element.setTagAddress(below(address, "Element"));
  m_index.setTagAddress(below(address, "Index"));
  m_name.setTagAddress(below(address, "Name"));
}
