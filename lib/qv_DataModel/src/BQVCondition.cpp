/*
 * Streams the two texts and the flag in one fixed order; each get() drops the single blank the
 * writer puts after a field.
 */
#include "BQVCondition.h"
#include "QVSizedChar.h"
#include <istream>
#include <ostream>

void BQVCondition::readFromStream(std::istream& in) {
  QVSizedChar text;
  in >> text;
  in.get();
  m_strFirstText = text;
  in >> text;
  in.get();
  m_strSecondText = text;
  in >> m_bFlag;
  in.get();
}

void BQVCondition::writeToStream(std::ostream& out) const {
  out << QVSizedChar(m_strFirstText) << ' ' << QVSizedChar(m_strSecondText) << ' '
      << (m_bFlag ? '1' : '0') << ' ';
}
