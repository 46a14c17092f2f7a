/*
 * Holds, compares and serialises one step of an address. Tag steps and name steps share the same
 * fields, and those a constructor does not set stay zero or empty. Reading relies on the exact
 * field order and the single blanks of the written form.
 */
#include "QVTagAddressElement.h"
#include "QVSizedChar.h"
#include <cstdio>
#include <istream>
#include <ostream>
#include <utility>

QVTagAddressElement::QVTagAddressElement(uint16_t group, uint16_t element, int32_t index)
    : m_nGroup(group), m_nElement(element), m_nIndex(index) {}

QVTagAddressElement::QVTagAddressElement(uint16_t group, uint16_t element, int32_t index,
                                         TQVString name)
    : m_nGroup(group), m_nElement(element), m_nIndex(index), m_strName(std::move(name)) {}

QVTagAddressElement::QVTagAddressElement(const TQVString& name, int32_t index)
    : m_nIndex(index), m_strName(name) {}

// The index counts too, so the same tag in items 0 and 1 makes two different steps.
bool QVTagAddressElement::operator==(const QVTagAddressElement& other) const {
  return m_strName == other.m_strName && m_nElement == other.m_nElement &&
         m_nGroup == other.m_nGroup && m_nIndex == other.m_nIndex;
}

TQVString QVTagAddressElement::toString() const {
  // Four digits, a colon, four digits and the end mark need 10 bytes. Index and name are left out
  // of this text.
  char text[16];
  std::snprintf(text, sizeof text, "%.4x:%.4x", m_nGroup, m_nElement);
  return TQVString(text);
}

void QVTagAddressElement::writeToStream(std::ostream& out) const {
  out << QVSizedChar(m_strName) << ' ' << m_nGroup << ' ' << m_nElement << ' ' << m_nIndex
      << ' ';
}

void QVTagAddressElement::readFromStream(std::istream& in) {
  QVSizedChar name;
  in >> name;
  m_strName = name;
  // Each get() takes the one blank after a field; the last one leaves the stream exactly at the
  // next step.
  in.get();
  in >> m_nGroup;
  in.get();
  in >> m_nElement;
  in.get();
  in >> m_nIndex;
  in.get();
}

std::ostream& operator<<(std::ostream& out, const QVTagAddressElement& step) {
  // Hexadecimal mode sticks to a stream, so it is switched back before the index. Leading zeros
  // are not printed: group 0x0010 shows as 10.
  out << "(" << std::hex << step.getGroup() << ", " << step.getElement() << std::dec
      << ") - Name=[" << step.getName() << "] - Index=[" << step.getIndex() << "]";
  return out;
}
