/*
 * Splits a person name into five components and prints them again. setName trims the text and
 * parse then picks one of three forms by the separators present, testing '^' first, then the
 * comma, then the blank. Comparison and printing use only the components, so "Doe^John" and
 * "Doe,John" are equal.
 */
#include "QVPersonName.h"
#include <dcmtk/dcmdata/dcvrpn.h>
#include <ostream>

QVPersonName::QVPersonName(const TQVString& text) { setName(text); }

void QVPersonName::setName(const TQVString& text) {
  m_strText = text;
  m_strText.trim(kQVBlanks);
  parse();
}

void QVPersonName::parse() {
  TQVString* components[] = {&m_strLastName, &m_strFirstName, &m_strMiddleName, &m_strPrefix,
                             &m_strSuffix};
  // The short forms fill only some components, so without this the rest would keep parts of the
  // previous name.
  for (TQVString* component : components) component->clear();
  if (m_strText.empty()) return;

  if (m_strText.find('^') != std::string::npos) {
    OFString last, first, middle, prefix, suffix;
    // The final 0 selects the first component group of the DICOM name.
    DcmPersonName::getNameComponentsFromString(m_strText.c_str(), last, first, middle, prefix,
                                               suffix, 0);
    m_strLastName = last.c_str();
    m_strFirstName = first.c_str();
    m_strMiddleName = middle.c_str();
    m_strPrefix = prefix.c_str();
    m_strSuffix = suffix.c_str();
  } else if (m_strText.find(',') != std::string::npos) {
    // Each comma ends one component; the suffix takes the rest, commas included.
    size_t start = 0;
    // "Doe,John,,Dr" gives last name Doe, first name John, an empty middle name and prefix Dr; the
    // loop then stops and the suffix stays empty.
    for (size_t i = 0; i < 5; ++i) {
      const size_t comma = i < 4 ? m_strText.find(',', start) : std::string::npos;
      *components[i] = m_strText.substr(start, comma == std::string::npos ? std::string::npos
                                                                           : comma - start);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  } else {
    // Only the first blank splits, so "Doe John Paul" gives last name Doe and first name "John
    // Paul".
    const size_t blank = m_strText.find(' ');
    m_strLastName = m_strText.substr(0, blank);
    if (blank != std::string::npos) m_strFirstName = m_strText.substr(blank + 1);
  }
  // Blanks next to a separator survive the split: "Doe, John" yields " John" until this step.
  for (TQVString* component : components) component->trim(kQVBlanks);
}

bool QVPersonName::operator==(const QVPersonName& other) const {
  return m_strLastName == other.m_strLastName && m_strFirstName == other.m_strFirstName &&
         m_strMiddleName == other.m_strMiddleName && m_strPrefix == other.m_strPrefix &&
         m_strSuffix == other.m_strSuffix;
}

std::ostream& operator<<(std::ostream& out, const QVPersonName& name) {
  const TQVString* parts[] = {&name.getPrefix(), &name.getLastName(), &name.getMiddleName(),
                              &name.getFirstName(), &name.getSuffix()};
  bool first = true;
  for (const TQVString* part : parts) {
    if (part->empty()) continue;
    // The blank goes before a part, not after it, so skipped components leave no double or
    // trailing blanks.
    if (!first) out << ' ';
    out << *part;
    first = false;
  }
  return out;
}
