#pragma once
#include "TQVString.h"
#include <cstdint>
#include <iosfwd>

// One step of a tag address: a DICOM tag with an item index, or an XML element
// name with the index among same-named siblings. Each dataset kind reads the
// fields it needs.
class QVTagAddressElement {
public:
  QVTagAddressElement() = default;
  QVTagAddressElement(uint16_t group, uint16_t element, int32_t index);
  QVTagAddressElement(uint16_t group, uint16_t element, int32_t index, TQVString name);
  QVTagAddressElement(const TQVString& name, int32_t index);
  QVTagAddressElement(const QVTagAddressElement& other) = default;
  QVTagAddressElement& operator=(const QVTagAddressElement& other) = default;
  virtual ~QVTagAddressElement() = default;

  // Names compare as exact, case-sensitive bytes.
  bool operator==(const QVTagAddressElement& other) const;
  bool operator!=(const QVTagAddressElement& other) const { return !(*this == other); }

  uint16_t getGroup() const { return m_nGroup; }
  uint16_t getElement() const { return m_nElement; }
  int32_t getIndex() const { return m_nIndex; }
  TQVString getName() const { return m_strName; }
  void setIndex(int32_t index) { m_nIndex = index; }

  // "gggg:eeee" in lower-case hexadecimal.
  TQVString toString() const;

  // Name as a sized buffer, then group, element and index, each followed by a blank.
  void writeToStream(std::ostream& out) const;
  void readFromStream(std::istream& in);

private:
  uint16_t m_nGroup = 0;
  uint16_t m_nElement = 0;
  int32_t m_nIndex = 0;
  TQVString m_strName;
};

// "(g, e) - Name=[name] - Index=[i]"; leaves the stream in decimal mode.
std::ostream& operator<<(std::ostream& out, const QVTagAddressElement& step);
