#pragma once
#include "TQVString.h"
#include <iosfwd>

// A person name split into its five components, read from the DICOM form
// (Doe^John), the comma form (Doe,John) or the blank form (Doe John).
class QVPersonName {
public:
  QVPersonName() = default;
  explicit QVPersonName(const TQVString& text);
  QVPersonName(const QVPersonName& other) = default;
  QVPersonName& operator=(const QVPersonName& other) = default;
  virtual ~QVPersonName() = default;

  // Keeps the text trimmed and splits it into the components.
  void setName(const TQVString& text);

  const TQVString& getLastName() const { return m_strLastName; }
  const TQVString& getFirstName() const { return m_strFirstName; }
  const TQVString& getMiddleName() const { return m_strMiddleName; }
  const TQVString& getPrefix() const { return m_strPrefix; }
  const TQVString& getSuffix() const { return m_strSuffix; }

  // Equal when all five components are equal; names have no order, so the
  // four ordering operators always answer false.
  bool operator==(const QVPersonName& other) const;
  bool operator>(const QVPersonName&) const { return false; }
  bool operator>=(const QVPersonName&) const { return false; }
  bool operator<(const QVPersonName&) const { return false; }
  bool operator<=(const QVPersonName&) const { return false; }

private:
  void parse();

  TQVString m_strText;
  TQVString m_strLastName;
  TQVString m_strFirstName;
  TQVString m_strMiddleName;
  TQVString m_strPrefix;
  TQVString m_strSuffix;
};

// The non-empty components as prefix, last, middle, first, suffix, one blank apart.
std::ostream& operator<<(std::ostream& out, const QVPersonName& name);
