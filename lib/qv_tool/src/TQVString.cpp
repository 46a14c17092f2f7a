/*
 * Converts between text and numbers and edits byte strings in place. Integer text is scanned once
 * into a sign and a saturated magnitude, and the calling conversion then applies its own range
 * policy: throw, wrap or clamp. Floating-point text is first cut to a plain decimal number, and
 * only that span reaches strtod_l. Numbers are written by std::to_string or by a stream in the
 * classic locale. The editing helpers return the string itself, so calls can be chained.
 */
#include "TQVString.h"

#include "QVException.h"
#include "QVSizedChar.h"

#include <cerrno>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <limits>
#include <locale.h>
#include <sstream>

namespace {

const char* const kConversionError = "Conversion Error.";

// A fixed set, so that skipping blanks does not depend on the process locale as std::isspace does.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // 99 is above the bases used here, so a loop testing "< base" also stops at the terminating zero
  // byte.
  return 99;
}

// An integer as the C library's strtol family reads it: sign and magnitude,
// with the magnitude saturated once it no longer fits 64 bits.
struct IntegerText {
  bool negative = false;
  uint64_t magnitude = 0;
  bool overflow = false;
};

// base 10 or 16 reads that base (16 with an optional 0x); base 0 picks it from the prefix.
IntegerText readInteger(const char* p, int base) {
  IntegerText result;
  while (isSpace(*p)) ++p;
  // Only one sign is taken: "+-5" then shows no digit and reads as 0.
  if (*p == '+' || *p == '-') result.negative = (*p++ == '-');
  // "0x" counts as a prefix only with a hex digit behind it; "0xg" reads the '0' and stops at the
  // 'x'. The tests run left to right, so p[2] is not read past the end of a short text.
  const bool hexPrefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digitValue(p[2]) < 16;
  if (base == 0) base = hexPrefix ? 16 : (p[0] == '0' ? 8 : 10);
  if (base == 16 && hexPrefix) p += 2;
  for (; digitValue(*p) < base; ++p) {
    const uint64_t digit = static_cast<uint64_t>(digitValue(*p));
    // Tests by division before multiplying, as the product itself could wrap. In base 10 a
    // magnitude of 1844674407370955161 still accepts the digit 5, giving 2^64 - 1, but not 6. Once
    // saturated, the magnitude fails this test for further digits too and stays at the maximum.
    if (result.magnitude > (std::numeric_limits<uint64_t>::max() - digit) / static_cast<uint64_t>(base)) {
      result.overflow = true;
      result.magnitude = std::numeric_limits<uint64_t>::max();
    } else {
      result.magnitude = result.magnitude * static_cast<uint64_t>(base) + digit;
    }
  }
  return result;
}

// A signed reading whose value must lie in [minimum, maximum].
int64_t readSigned(const char* p, int base, int64_t minimum, int64_t maximum) {
  const IntegerText text = readInteger(p, base);
  // The negative limit is one larger than the positive one. Adding 1 before negating avoids
  // overflow for INT64_MIN; for INT16_MIN it gives 32767 + 1 = 32768.
  const uint64_t limit = text.negative ? static_cast<uint64_t>(-(minimum + 1)) + 1 : static_cast<uint64_t>(maximum);
  if (text.overflow || text.magnitude > limit) throw QVException(kConversionError, __FILE__, __LINE__);
  if (!text.negative) return static_cast<int64_t>(text.magnitude);
  // At the limit the minimum is returned directly, because 2^63 has no positive int64_t to negate.
  return text.magnitude == limit ? minimum : -static_cast<int64_t>(text.magnitude);
}

locale_t cLocale() {
  // Created on first use and kept for the rest of the program; nothing frees it.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// Reads sign, digits, decimal point and exponent only (no hex, no words),
// in the C locale whatever the process locale is.
double readDouble(const char* p, const char* file, int line) {
  while (isSpace(*p)) ++p;
  const char* const start = p;
  if (*p == '+' || *p == '-') ++p;
  size_t digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p) ++digits;
  if (*p == '.') {
    ++p;
    for (; *p >= '0' && *p <= '9'; ++p) ++digits;
  }
  // Digits on either side of the point count, so "5." and ".5" are numbers, while "." and "-" give
  // 0.
  if (digits == 0) return 0.0;
  if (*p == 'e' || *p == 'E') {
    // The exponent is taken only if a digit follows: "2e" and "2e+" both read as 2.
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (*q >= '0' && *q <= '9') {
      while (*q >= '0' && *q <= '9') ++q;
      p = q;
    }
  }
  // Copying just the scanned span keeps strtod_l from reading on into forms it knows but this
  // parser refuses: "0x10" passes on "0" alone.
  const std::string number(start, p);
  // strtod_l sets errno on a range error but does not clear it on success, so an old ERANGE would
  // be taken for this call's.
  errno = 0;
  const double value = strtod_l(number.c_str(), nullptr, cLocale());
  // glibc also flags denormal results with ERANGE; those are representable.
  if (errno == ERANGE && (value == 0.0 || std::isinf(value))) throw QVException(kConversionError, file, line);
  return value;
}

TQVString& setText(TQVString& target, const std::string& text) {
  target.assign(text);
  return target;
}

template <typename T>
std::string formatted(T value, int precision) {
  std::ostringstream stream;
  // The classic locale keeps '.' as the decimal point and adds no digit grouping, whatever the
  // global locale is. Large values switch to exponent form: at precision 6, 1234567 becomes
  // "1.23457e+06".
  stream.imbue(std::locale::classic());
  stream << std::setprecision(precision) << value;
  return stream.str();
}

}  // namespace

// The text must not be null, as std::string requires.
TQVString::TQVString(const char* text) : std::string(text) {}
TQVString::TQVString(const std::string& text) : std::string(text) {}
TQVString::TQVString(const TQVString& other) : std::string(other.c_str()) {}
TQVString::TQVString(TQVString&& other) noexcept : std::string(std::move(other)) {
  // Cuts at the first zero byte, so that a move yields the same text as a copy. Shrinking does not
  // allocate, which noexcept relies on.
  resize(std::strlen(c_str()));
}
TQVString::TQVString(int value) : std::string(std::to_string(value)) {}
TQVString::TQVString(long value) : std::string(std::to_string(value)) {}
TQVString::TQVString(long long value) : std::string(std::to_string(value)) {}
TQVString::TQVString(unsigned short value) : std::string(std::to_string(value)) {}
TQVString::TQVString(unsigned int value) : std::string(std::to_string(value)) {}
TQVString::TQVString(unsigned long value) : std::string(std::to_string(value)) {}
TQVString::TQVString(unsigned long long value) : std::string(std::to_string(value)) {}
TQVString::TQVString(double value) : std::string(formatted(value, 6)) {}

TQVString& TQVString::operator=(const QVSizedChar& buffer) {
  assign(buffer.getData() ? buffer.getData() : "");
  return *this;
}

TQVString& TQVString::setNumber(int16_t value) { return setText(*this, std::to_string(value)); }
TQVString& TQVString::setNumber(uint16_t value) { return setText(*this, std::to_string(value)); }
TQVString& TQVString::setNumber(int32_t value) { return setText(*this, std::to_string(value)); }
TQVString& TQVString::setNumber(uint32_t value) { return setText(*this, std::to_string(value)); }
TQVString& TQVString::setNumber(int64_t value) { return setText(*this, std::to_string(value)); }
TQVString& TQVString::setNumber(uint64_t value) { return setText(*this, std::to_string(value)); }
// More than the 17 digits a double needs to be read back unchanged; 0.1 is written as
// 0.10000000000000000555.
TQVString& TQVString::setNumber(double value) { return setText(*this, formatted(value, 20)); }
TQVString& TQVString::setNumber(float value) { return setNumber(static_cast<double>(value)); }

TQVString& TQVString::operator+=(const std::string& text) {
  append(text);
  return *this;
}
TQVString& TQVString::operator+=(const char* text) {
  append(text);
  return *this;
}
TQVString& TQVString::operator+=(char c) {
  push_back(c);
  return *this;
}
TQVString& TQVString::operator+=(int value) { return *this += TQVString().setNumber(int32_t(value)); }
TQVString& TQVString::operator+=(unsigned int value) { return *this += TQVString().setNumber(uint32_t(value)); }
TQVString& TQVString::operator+=(unsigned short value) { return *this += TQVString().setNumber(uint16_t(value)); }

TQVString& TQVString::trim(const TQVString& charSet) {
  const size_type first = find_first_not_of(charSet);
  if (first == npos) {
    clear();
  } else {
    // Cutting the tail first leaves `first` valid for the second erase. With blanks as the set, "
    // ab " has first = 1, becomes " ab" and then "ab".
    erase(find_last_not_of(charSet) + 1);
    erase(0, first);
  }
  return *this;
}

TQVString& TQVString::toUpper() {
  for (char& c : *this)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return *this;
}

TQVString& TQVString::toLower() {
  for (char& c : *this)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return *this;
}

TQVString& TQVString::setHex(uint32_t value, const TQVString& prefix) {
  std::string digits;
  // Takes the lowest four bits first and inserts in front: 0x1F gives "F", then "1F".
  for (; value != 0; value >>= 4) digits.insert(digits.begin(), "0123456789ABCDEF"[value & 0xF]);
  assign(prefix);
  append(digits);
  return *this;
}

TQVString& TQVString::removeExtension() {
  const size_type dot = rfind('.');
  if (dot != npos) erase(dot);
  return *this;
}

TQVString& TQVString::replaceAll(const TQVString& search, const TQVString& replacement) {
  // An empty text is found at any position, so the loop below would not end.
  if (search.empty()) return *this;
  // The search continues behind the inserted text, so a replacement may contain the search text:
  // "a" to "aa" turns "aba" into "aabaa".
  for (size_type pos = find(search); pos != npos; pos = find(search, pos + replacement.size()))
    replace(pos, search.size(), replacement);
  return *this;
}

// Decimal only: "010" gives 10 here but 8 in toLong.
int16_t TQVString::toShort() const {
  return static_cast<int16_t>(readSigned(c_str(), 10, INT16_MIN, INT16_MAX));
}

uint16_t TQVString::toUnsignedShort() const {
  const IntegerText text = readInteger(c_str(), 10);
  // A minus sign is accepted only before zero: "-0" gives 0 and "-1" throws, unlike in
  // toUnsignedLong.
  if (text.overflow || text.magnitude > UINT16_MAX || (text.negative && text.magnitude != 0))
    throw QVException(kConversionError, __FILE__, __LINE__);
  return static_cast<uint16_t>(text.magnitude);
}

int32_t TQVString::toLong() const {
  return static_cast<int32_t>(readSigned(c_str(), 0, INT32_MIN, INT32_MAX));
}

uint32_t TQVString::toUnsignedLong() const {
  const IntegerText text = readInteger(c_str(), 10);
  // The range applies to the magnitude before negation, so "-4294967295" is accepted and gives 1.
  if (text.overflow || text.magnitude > UINT32_MAX) throw QVException(kConversionError, __FILE__, __LINE__);
  const uint32_t value = static_cast<uint32_t>(text.magnitude);
  return text.negative ? 0u - value : value;
}

int64_t TQVString::toInt64() const {
  return readSigned(c_str(), 10, INT64_MIN, INT64_MAX);
}

uint64_t TQVString::toUnsignedInt64() const {
  // The signed range decides: "-1" gives 18446744073709551615, while 9223372036854775808 throws.
  return static_cast<uint64_t>(toInt64());
}

float TQVString::toFloat() const {
  const double value = readDouble(c_str(), __FILE__, __LINE__);
  // Also below -FLT_MAX: narrowing such a value is undefined behaviour.
  if (value > FLT_MAX || value < -FLT_MAX) throw QVException(kConversionError, __FILE__, __LINE__);
  return static_cast<float>(value);
}

double TQVString::toDouble() const {
  // The position is passed in so that the exception names this conversion and not the shared
  // parser.
  return readDouble(c_str(), __FILE__, __LINE__);
}

int32_t TQVString::hexToLong() const {
  const IntegerText text = readInteger(c_str(), 16);
  // Compares before casting, as 2^31 does not fit int32_t: "-80000000" gives INT32_MIN, and
  // "FFFFFFFF" gives INT32_MAX, not -1. A saturated magnitude clamps the same way.
  if (text.negative) return text.magnitude >= uint64_t(1) << 31 ? INT32_MIN : -static_cast<int32_t>(text.magnitude);
  return text.magnitude > uint64_t(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(text.magnitude);
}

TQVString operator+(const TQVString& left, const std::string& right) {
  TQVString result(left);
  result.append(right);
  return TQVString(result.c_str());
}

TQVString operator+(const TQVString& left, std::string&& right) {
  return left + static_cast<const std::string&>(right);
}

TQVString operator+(const TQVString& left, const char* right) {
  TQVString result(left);
  result.append(right);
  return TQVString(result.c_str());
}

TQVString operator+(const TQVString& left, char right) {
  TQVString result(left);
  result.push_back(right);
  // Rebuilding from c_str() means that a zero byte as `right` adds nothing.
  return TQVString(result.c_str());
}
