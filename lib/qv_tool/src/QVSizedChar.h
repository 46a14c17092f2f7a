#pragma once
#include "TQVString.h"

#include <cstdint>
#include <iosfwd>
#include <memory>

// An owned byte buffer with a length; any byte may occur, zero included.
// Stored bytes are always followed by one zero byte that the length does not
// count, so they also read as a C string. Default-constructed it has no
// storage (getData() is null); every other way of filling it allocates.
class QVSizedChar {
public:
  QVSizedChar() = default;
  QVSizedChar(const QVSizedChar& other);
  // All bytes of the string, zero bytes included.
  QVSizedChar(const TQVString& text);
  virtual ~QVSizedChar();

  QVSizedChar& operator=(const QVSizedChar& other);

  // Replaces the value by a copy of length bytes (null data gives zero bytes); returns the length.
  uint32_t setData(const char* data, uint32_t length);

  const char* getData() const { return m_pData.get(); }
  uint32_t getLength() const { return m_length; }

private:
  std::unique_ptr<char[]> m_pData;
  uint32_t m_length = 0;
};

// Stream form: the decimal length, one blank, then the raw bytes.
std::ostream& operator<<(std::ostream& stream, const QVSizedChar& value);
// Reads the stream form and replaces the value. A length that does not parse
// gives an empty value; a negative length, or one the stream cannot deliver,
// sets failbit and leaves an empty value.
std::istream& operator>>(std::istream& stream, QVSizedChar& value);
