#pragma once
#include "QVSizedChar.h"
#include "TQVString.h"
#include <cstdint>
#include <iosfwd>
#include <map>

// Base of the encrypted-file headers: values by key name. A header is written and read as
// its values in a fixed key order, each in the stream form of QVSizedChar.
class BQVHeaderInfo {
public:
  virtual ~BQVHeaderInfo();

  // Leaves the stream's failure state set when a value could not be read whole.
  virtual void readHeader(std::istream& in) = 0;
  // Returns the number of bytes written.
  virtual int writeHeader(std::ostream& out) = 0;

  int setValue(const TQVString& key, const void* data, uint32_t length);
  void setValue(const TQVString& key, const TQVString& value);
  void setValue(const TQVString& key, const QVSizedChar& value);
  // A missing key is inserted with an empty value.
  QVSizedChar& getValue(const TQVString& key);

protected:
  void readValues(std::istream& in, const char* const keys[3]);
  int writeValues(std::ostream& out, const char* const keys[3]);
  // Writes one value in its stream form; returns the bytes written.
  static int writeValue(std::ostream& out, const QVSizedChar& value);

private:
  std::map<TQVString, QVSizedChar> m_values;
};
