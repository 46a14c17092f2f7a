/*
 * Keeps header values in a map by key name and streams three of them in the order of the caller's
 * key array, so writer and reader must pass the same order.
 */
#include "BQVHeaderInfo.h"
#include <istream>
#include <ostream>
#include <string>

BQVHeaderInfo::~BQVHeaderInfo() = default;

int BQVHeaderInfo::setValue(const TQVString& key, const void* data, uint32_t length) {
  return static_cast<int>(m_values[key].setData(static_cast<const char*>(data), length));
}

void BQVHeaderInfo::setValue(const TQVString& key, const TQVString& value) {
  m_values[key] = QVSizedChar(value);
}

void BQVHeaderInfo::setValue(const TQVString& key, const QVSizedChar& value) {
  m_values[key] = value;
}

QVSizedChar& BQVHeaderInfo::getValue(const TQVString& key) { return m_values[key]; }

void BQVHeaderInfo::readValues(std::istream& in, const char* const keys[3]) {
  for (int i = 0; i < 3; ++i) in >> m_values[keys[i]];
}

int BQVHeaderInfo::writeValues(std::ostream& out, const char* const keys[3]) {
  int written = 0;
  for (int i = 0; i < 3; ++i) written += writeValue(out, m_values[keys[i]]);
  return written;
}

int BQVHeaderInfo::writeValue(std::ostream& out, const QVSizedChar& value) {
  out << value;
  // Computed from the length, not measured on the stream: a 12-byte value counts 2 digits, 1
  // separator and 12 bytes, 15 in all.
  return static_cast<int>(std::to_string(value.getLength()).size() + 1 + value.getLength());
}
