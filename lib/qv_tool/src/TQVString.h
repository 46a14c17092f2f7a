#pragma once
#include <cstdint>
#include <string>

class QVSizedChar;

// Blanks, tabs and line ends: what values read from files are trimmed of.
inline constexpr const char* kQVBlanks = " \t\r\n";

// The library's byte string: a std::string with number conversions and a few
// editing helpers. Conversions read the text in the C locale and throw
// QVException "Conversion Error." when the value is out of range; a text
// without digits converts to 0.
class TQVString : public std::string {
public:
  TQVString() = default;
  TQVString(const char* text);
  TQVString(const std::string& text);
  // A copy ends before the first zero byte of the source; assignment keeps every byte.
  TQVString(const TQVString& other);
  TQVString(TQVString&& other) noexcept;
  TQVString(int value);
  TQVString(long value);
  TQVString(long long value);
  TQVString(unsigned short value);
  TQVString(unsigned int value);
  TQVString(unsigned long value);
  TQVString(unsigned long long value);
  // Six significant digits, as a default-formatted stream writes them.
  TQVString(double value);
  virtual ~TQVString() = default;

  TQVString& operator=(const TQVString& other) = default;
  TQVString& operator=(TQVString&& other) = default;
  // The buffer's bytes up to its first zero byte; no storage gives the empty text.
  TQVString& operator=(const QVSizedChar& buffer);

  TQVString& setNumber(int16_t value);
  TQVString& setNumber(uint16_t value);
  TQVString& setNumber(int32_t value);
  TQVString& setNumber(uint32_t value);
  TQVString& setNumber(int64_t value);
  TQVString& setNumber(uint64_t value);
  // 20 significant digits; a float is widened to double first.
  TQVString& setNumber(double value);
  TQVString& setNumber(float value);

  TQVString& operator+=(const std::string& text);
  TQVString& operator+=(const char* text);
  TQVString& operator+=(char c);
  TQVString& operator+=(int value);
  TQVString& operator+=(unsigned int value);
  TQVString& operator+=(unsigned short value);

  // Removes leading and trailing characters that occur in charSet.
  TQVString& trim(const TQVString& charSet);
  // ASCII letters only; other bytes (UTF-8 included) stay as they are.
  TQVString& toUpper();
  TQVString& toLower();
  // prefix + upper-case hex digits without leading zeros (0 gives the prefix alone).
  TQVString& setHex(uint32_t value, const TQVString& prefix);
  // Cuts at the last '.' anywhere in the text.
  TQVString& removeExtension();
  // Inserted text is not scanned again; an empty search text changes nothing.
  TQVString& replaceAll(const TQVString& search, const TQVString& replacement);

  int16_t toShort() const;
  uint16_t toUnsignedShort() const;
  // Base from the prefix: 0x hexadecimal, 0 octal, else decimal.
  int32_t toLong() const;
  // A minus sign negates modulo 2^32 ("-1" gives 4294967295).
  uint32_t toUnsignedLong() const;
  int64_t toInt64() const;
  // Read as toInt64, the same 64 bits taken unsigned.
  uint64_t toUnsignedInt64() const;
  float toFloat() const;
  double toDouble() const;
  // Optional 0x; never throws, clamps to the signed 32-bit range.
  int32_t hexToLong() const;
};

// Each result ends at its first zero byte, as a copy does.
TQVString operator+(const TQVString& left, const std::string& right);
TQVString operator+(const TQVString& left, std::string&& right);  // beats std's rvalue overloads
TQVString operator+(const TQVString& left, const char* right);
TQVString operator+(const TQVString& left, char right);
