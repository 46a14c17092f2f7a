#include "QVSizedChar.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

QVSizedChar::QVSizedChar(const QVSizedChar& other) {
  setData(other.getData(), other.getLength());
}

QVSizedChar::QVSizedChar(const TQVString& text) {
  if (text.size() > std::numeric_limits<uint32_t>::max()) throw std::length_error("QVSizedChar: text too long");
  setData(text.data(), static_cast<uint32_t>(text.size()));
}

QVSizedChar::~QVSizedChar() {
  m_length = 0;
}

QVSizedChar& QVSizedChar::operator=(const QVSizedChar& other) {
  if (this != &other) setData(other.getData(), other.getLength());
  return *this;
}

uint32_t QVSizedChar::setData(const char* data, uint32_t length) {
  std::unique_ptr<char[]> buffer(new char[size_t(length) + 1]);
  if (data)
    std::memcpy(buffer.get(), data, length);
  else
    std::memset(buffer.get(), 0, length);
  buffer[length] = '\0';
  m_pData = std::move(buffer);
  m_length = length;
  return m_length;
}

std::ostream& operator<<(std::ostream& stream, const QVSizedChar& value) {
  // Digits in the C locale whatever the stream's locale: files depend on this form.
  stream << std::to_string(value.getLength()) << ' ';
  if (value.getLength() > 0) stream.write(value.getData(), value.getLength());
  return stream;
}

namespace {

// An int as the stream reads one, in the C locale: white space, sign, digits.
// Returns false with failbit set when no digit follows.
bool readLength(std::istream& stream, int64_t& length) {
  stream >> std::ws;
  bool negative = false;
  int c = stream.peek();
  if (c == '+' || c == '-') {
    negative = c == '-';
    stream.get();
  }
  bool digits = false;
  uint64_t magnitude = 0;
  while ((c = stream.peek()) != std::char_traits<char>::eof() && c >= '0' && c <= '9') {
    stream.get();
    digits = true;
    if (magnitude <= uint64_t(std::numeric_limits<int32_t>::max())) magnitude = magnitude * 10 + uint64_t(c - '0');
  }
  if (!digits || magnitude > uint64_t(std::numeric_limits<int32_t>::max())) {
    stream.setstate(std::ios::failbit);
    return false;
  }
  length = negative ? -int64_t(magnitude) : int64_t(magnitude);
  return true;
}

}  // namespace

std::istream& operator>>(std::istream& stream, QVSizedChar& value) {
  int64_t length = 0;
  const bool parsed = readLength(stream, length);
  stream.get();  // the blank after the length, whatever byte it is
  if (!parsed || length < 0 || !stream) {
    if (parsed && length < 0) stream.setstate(std::ios::failbit);
    value.setData(nullptr, 0);
    return stream;
  }
  // Read in chunks as the bytes arrive, so a large length in a short stream
  // never allocates its size.
  const size_t chunk = 64 * 1024;
  std::vector<char> bytes;
  for (size_t done = 0; done < size_t(length) && stream;) {
    const size_t step = std::min(chunk, size_t(length) - done);
    bytes.resize(done + step);
    stream.read(bytes.data() + done, std::streamsize(step));
    done += size_t(stream.gcount());
  }
  if (!stream) {
    stream.setstate(std::ios::failbit);
    value.setData(nullptr, 0);
    return stream;
  }
  value.setData(bytes.data(), uint32_t(length));
  return stream;
}
