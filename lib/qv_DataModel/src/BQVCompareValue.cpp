/*
 * Streams a compare value as text; the writer puts the kind code first, and readType has to take
 * it off before readFromStream reads the sized text.
 */
#include "BQVCompareValue.h"
#include "QVSizedChar.h"
#include <istream>
#include <ostream>

void BQVCompareValue::readFromStream(std::istream& in) {
  QVSizedChar value;
  in >> value;
  in.get();
  m_strValue = value;
}

void BQVCompareValue::writeToStream(std::ostream& out) const {
  out << static_cast<int>(m_nKind) << ' ' << QVSizedChar(m_strValue) << ' ';
}

uint8_t BQVCompareValue::readType(std::istream& in) {
  int kind = 0;
  in >> kind;
  in.get();
  return static_cast<uint8_t>(kind);
}
