/*
 * Converts numbers to text and back, and compares, trims and recases strings. FormatFloat splits
 * its pattern into sections, parses the one that suits the sign, rounds the value to that
 * section's decimals and then joins digits, separators and literal text. StrToFloat first checks
 * the text against a strict grammar and rewrites it in C form before the library parser sees it.
 * The overloads without a settings argument read the global FormatSettings, so a change there
 * alters their later results. Malformed input raises EConvertError, except in the forms that
 * return a flag or a default instead.
 */
#include "SysUtils.h"

#include "QVUtf8.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

TFormatSettings FormatSettings;

void Abort() { throw EAbort("Operation aborted"); }

namespace {

// Separators are kept as UTF-8 strings, since a locale's separator can take more than one byte.
TFormatSettings settingsOf(const QLocale& locale) {
  TFormatSettings s;
  s.DecimalSeparator = locale.decimalPoint().toStdString();
  s.ThousandSeparator = locale.groupSeparator().toStdString();
  // With an empty decimal separator FloatToStr would write 1.5 as "15".
  if (s.DecimalSeparator.empty()) s.DecimalSeparator = ".";
  return s;
}

// Parses a number that normaliseNumber has checked; false when it is out of range.
bool parseCNumber(const std::string& text, double& value) {
  const char* begin = text.c_str();
  const char* end = begin + text.size();
  // from_chars takes a leading minus but refuses a plus, which normaliseNumber lets through.
  if (begin != end && *begin == '+') ++begin;
  const auto r = std::from_chars(begin, end, value, std::chars_format::general);
  return r.ec == std::errc() && r.ptr == end && std::isfinite(value);
}

// Checks [sign] digits [sep digits] [e [sign] digits], at least one mantissa digit, and
// gives the C form.
bool normaliseNumber(const std::string& s, const std::string& sep, std::string& out) {
  size_t i = 0;
  out.clear();
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) out += s[i++];
  // Counts the digits on both sides of the separator together, so "5." and ".5" pass while a lone
  // separator fails.
  size_t mantissa = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) out += s[i++], ++mantissa;
  // The separator is matched as a whole string and becomes the point that from_chars expects
  // whatever the locale.
  if (!sep.empty() && s.compare(i, sep.size(), sep) == 0) {
    i += sep.size();
    out += '.';
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) out += s[i++], ++mantissa;
  }
  if (mantissa == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    out += s[i++];
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) out += s[i++];
    size_t exponent = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) out += s[i++], ++exponent;
    if (exponent == 0) return false;
  }
  // Anything left over fails the check, group separators included: with "." as decimal separator
  // "1,234" is refused.
  return i == s.size();
}

// The decimal digits of |value| rounded half away from zero to `decimals` places,
// taken from its 15 significant digits: integer part and exactly `decimals` fraction digits.
void roundedDigits(double value, int decimals, std::string& intPart, std::string& fracPart) {
  // The same text as printf's "%.14e", without the cost of printf.
  char buf[64];
  *std::to_chars(buf, buf + sizeof buf - 1, std::fabs(value), std::chars_format::scientific, 14).ptr = '\0';
  // Collects the 15 digits without the point. Working from them hides binary error: 1.005 is
  // stored slightly below that value, yet yields 1005 followed by zeros and rounds to 1.01 at two
  // places.
  std::string digits;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (std::isdigit(static_cast<unsigned char>(*p))) digits += *p;
  int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
  if (std::fabs(value) == 0.0) {
    digits = "0";
    exponent = 0;
  }
  // digits d0 d1 ... stand for d0.d1d2... x 10^exponent.
  const int keep = exponent + 1 + decimals;
  // keep is how many leading digits survive, integer digits plus decimals. For 123.456 at one
  // place the exponent is 2, so keep is 4 and the fifth digit, 5, rounds 1234 up to 1235, giving
  // 123.5. A negative keep means that even the first digit lies beyond the rounding position, so
  // the result is zero.
  if (keep < 0) {
    digits.clear();
  } else if (keep < static_cast<int>(digits.size())) {
    const bool up = digits[static_cast<size_t>(keep)] >= '5';
    digits.resize(static_cast<size_t>(keep));
    if (up) {
      // Carries leftwards through the nines. With keep at 0 the loop doesn't run and i starts at
      // -1, so 0.6 at no decimals becomes the single digit 1.
      int i = keep - 1;
      for (; i >= 0; --i) {
        if (digits[static_cast<size_t>(i)] == '9') {
          digits[static_cast<size_t>(i)] = '0';
        } else {
          ++digits[static_cast<size_t>(i)];
          break;
        }
      }
      // The carry ran past the first digit, so the number gains a place: 9.96 at one decimal goes
      // from 99 to 100 with exponent 1, which reads as 10.0.
      if (i < 0) {
        digits.insert(digits.begin(), '1');
        ++exponent;
      }
    }
  }
  // Place the digits around the decimal point.
  const int intCount = exponent + 1;
  intPart.clear();
  fracPart.clear();
  for (int pos = 0; pos < intCount; ++pos)
    intPart += pos < static_cast<int>(digits.size()) && pos >= 0 ? digits[static_cast<size_t>(pos)] : '0';
  for (int k = 0; k < decimals; ++k) {
    // For values below 0.1 intCount is negative, so the first positions fall before the digits and
    // are filled with zeros.
    const int pos = intCount + k;
    fracPart += (pos >= 0 && pos < static_cast<int>(digits.size())) ? digits[static_cast<size_t>(pos)] : '0';
  }
  // Leading zeros go, which leaves an empty integer part for values below one. The section's
  // minInt then decides whether a zero shows: 0.5 gives ".5" with "#.##" and "0.5" with "0.##".
  const size_t nz = intPart.find_first_not_of('0');
  intPart = nz == std::string::npos ? std::string() : intPart.substr(nz);
}

struct Section {
  std::string prefix, suffix;
  int minInt = 0;
  int minDec = 0;
  int maxDec = 0;
  bool grouping = false;
  bool hasDigits = false;
};

// Reads one section into counts and literal text. Text ahead of the first placeholder becomes the
// prefix; later text waits in pendingLiteral and ends up in the suffix.
Section parseSection(const std::string& f) {
  Section s;
  bool afterPoint = false;
  bool seenPlaceholder = false;
  std::string pendingLiteral;
  int decCount = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    const char c = f[i];
    if (c == '"' || c == '\'') {
      const size_t close = f.find(c, i + 1);
      const std::string lit = f.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
      (seenPlaceholder ? pendingLiteral : s.prefix) += lit;
      // An unclosed quote takes the rest of the section as literal text, and setting i to the end
      // stops the loop.
      i = close == std::string::npos ? f.size() : close;
      continue;
    }
    if (c == '0' || c == '#') {
      s.hasDigits = true;
      seenPlaceholder = true;
      if (afterPoint) {
        ++decCount;
        // The last 0 after the point sets the minimum, so "0.0#" has minDec 1 and maxDec 2.
        if (c == '0') s.minDec = decCount;
      } else if (c == '0') {
        ++s.minInt;
      }
      s.suffix += pendingLiteral;
      pendingLiteral.clear();
      continue;
    }
    if (c == '.' && !afterPoint) {
      afterPoint = true;
      seenPlaceholder = true;
      continue;
    }
    if (c == ',') {
      // One comma anywhere before the point turns on grouping by threes; its position has no
      // effect.
      if (!afterPoint) s.grouping = true;
      seenPlaceholder = true;
      continue;
    }
    (seenPlaceholder ? pendingLiteral : s.prefix) += c;
  }
  s.suffix += pendingLiteral;
  s.maxDec = decCount;
  return s;
}

std::vector<std::string> splitSections(const std::string& format) {
  // Starts with one section, so the result is never empty and FormatFloat can use index 0
  // unchecked.
  std::vector<std::string> sections(1);
  char quote = 0;
  for (char c : format) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      sections.emplace_back();
      continue;
    }
    // Quotes stay in the section text because parseSection needs them to tell literals from
    // placeholders; here they only shield a semicolon.
    sections.back() += c;
  }
  return sections;
}

std::string applySection(const Section& s, const std::string& intDigits, const std::string& fracDigits,
                         const TFormatSettings& settings) {
  std::string ip = intDigits;
  // Padding comes before grouping, so the added zeros are grouped too: 5 with "0,000" gives
  // "0,005".
  if (static_cast<int>(ip.size()) < s.minInt) ip.insert(0, static_cast<size_t>(s.minInt) - ip.size(), '0');
  if (s.grouping && ip.size() > 3) {
    std::string grouped;
    // The first group holds the one to three digits left over from whole groups, so 1234567 splits
    // into 1, 234 and 567.
    const size_t first = ip.size() % 3 == 0 ? 3 : ip.size() % 3;
    grouped = ip.substr(0, first);
    for (size_t i = first; i < ip.size(); i += 3) grouped += settings.ThousandSeparator + ip.substr(i, 3);
    ip = grouped;
  }
  std::string fp = fracDigits;
  while (static_cast<int>(fp.size()) > s.minDec && !fp.empty() && fp.back() == '0') fp.pop_back();
  std::string out = s.prefix + ip;
  // The separator appears only when fraction digits remain, so 2 with "0.##" gives "2".
  if (!fp.empty()) out += settings.DecimalSeparator + fp;
  return out + s.suffix;
}

}  // namespace

TFormatSettings TFormatSettings::FromLocale(const std::string& LocaleName) {
  return settingsOf(QLocale(QString::fromStdString(LocaleName)));
}

TFormatSettings TFormatSettings::System() { return settingsOf(QLocale::system()); }

std::string FormatFloat(const std::string& Format, double Value) {
  return FormatFloat(Format, Value, FormatSettings);
}

// Sections are positive, negative and zero, parted by semicolons. A missing or empty section falls
// back to the first one.
std::string FormatFloat(const std::string& Format, double Value, const TFormatSettings& Settings) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
  if (Format.empty()) return FloatToStr(Value, Settings);
  const auto sections = splitSections(Format);
  const bool negative = Value < 0;
  size_t index = 0;
  if (negative && sections.size() >= 2 && !sections[1].empty()) index = 1;
  Section s = parseSection(sections[index]);
  std::string ip, fp;
  roundedDigits(Value, s.maxDec, ip, fp);
  // Zero is judged after rounding, so -0.001 with "0.00" counts as zero and gets no minus sign.
  const bool zero = ip.empty() && fp.find_first_not_of('0') == std::string::npos;
  if (zero && sections.size() >= 3 && !sections[2].empty()) {
    s = parseSection(sections[2]);
    // The zero section may ask for another number of decimals, so its digits are made afresh.
    roundedDigits(0.0, s.maxDec, ip, fp);
    return applySection(s, ip, fp, Settings);
  }
  std::string out = applySection(s, ip, fp, Settings);
  // The digits carry no sign. A negative section has to show it in its own text; with the first
  // section the minus goes ahead of the prefix, so -5 with "$0.00" gives "-$5.00".
  if (negative && index == 0 && !zero) out.insert(0, "-");
  return out;
}

std::string FloatToStr(double Value) { return FloatToStr(Value, FormatSettings); }

std::string FloatToStr(double Value, const TFormatSettings& Settings) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
  char buf[64];
  // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as 0.3.
  std::snprintf(buf, sizeof buf, "%.15g", Value);
  std::string s = buf;
  std::string exponent;
  const size_t e = s.find('e');
  if (e != std::string::npos) {
    // Reading the exponent as an integer drops its plus sign and leading zeros, so "1e+20" becomes
    // "1E20" and "1e-05" becomes "1E-5".
    const int exp = std::atoi(s.c_str() + e + 1);
    exponent = "E" + std::to_string(exp);
    s.resize(e);
  }
  const size_t point = s.find('.');
  if (point != std::string::npos) s.replace(point, 1, Settings.DecimalSeparator);
  return s + exponent;
}

double StrToFloat(const std::string& S) { return StrToFloat(S, FormatSettings); }

double StrToFloat(const std::string& S, const TFormatSettings& Settings) {
  std::string c;
  double value = 0;
  // Surrounding blanks are allowed, while the error message quotes the text as it was passed.
  if (!normaliseNumber(Trim(S), Settings.DecimalSeparator, c) || !parseCNumber(c, value))
    throw EConvertError("'" + S + "' is not a valid floating point value");
  return value;
}

double StrToFloatDef(const std::string& S, double Default) {
  try {
    return StrToFloat(S);
  } catch (const EConvertError&) {
    return Default;
  }
}

namespace {

[[noreturn]] void badFormat(const std::string& Pattern) {
  throw EConvertError("Format '" + Pattern + "' invalid or incompatible with argument");
}

// Reads the digits at i, if any; false when there are none. Throws beyond int range.
bool formatNumber(const std::string& Pattern, size_t& i, int& Value) {
  const size_t start = i;
  int64_t v = 0;
  while (i < Pattern.size() && Pattern[i] >= '0' && Pattern[i] <= '9') {
    v = v * 10 + (Pattern[i++] - '0');
    // The check runs after each digit, so the 64-bit accumulator cannot overflow however long the
    // digit run is.
    if (v > std::numeric_limits<int>::max()) badFormat(Pattern);
  }
  Value = static_cast<int>(v);
  return i > start;
}

}  // namespace

// A specifier is % [index:] [-] [width] [.precision] type. Too few arguments or an unknown type
// raises EConvertError; surplus arguments are ignored.
std::string Format(const std::string& Pattern, const std::vector<int32_t>& Args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < Pattern.size(); ++i) {
    if (Pattern[i] != '%') {
      out += Pattern[i];
      continue;
    }
    if (++i >= Pattern.size()) badFormat(Pattern);
    if (Pattern[i] == '%') {
      out += '%';
      continue;
    }
    const size_t specStart = i;
    int number = 0;
    // Leading digits are an index only if a colon follows; otherwise i goes back and they are read
    // again as the width. An index also moves the position for later specifiers: "%1:d %d" with 5,
    // 6, 7 gives "6 7".
    if (formatNumber(Pattern, i, number) && i < Pattern.size() && Pattern[i] == ':') {
      next = static_cast<size_t>(number);
      ++i;
    } else {
      i = specStart;
    }
    const bool left = i < Pattern.size() && Pattern[i] == '-';
    if (left) ++i;
    int width = 0, precision = 0;
    formatNumber(Pattern, i, width);
    if (i < Pattern.size() && Pattern[i] == '.') formatNumber(Pattern, ++i, precision);
    if (i >= Pattern.size() || next >= Args.size()) badFormat(Pattern);
    const int32_t arg = Args[next++];
    std::string digits;
    bool negative = false;
    switch (Pattern[i]) {
      case 'd':
      case 'D':
        negative = arg < 0;
        // Widened before negation, because the lowest 32-bit value has no positive counterpart in
        // 32 bits.
        digits = std::to_string(negative ? -int64_t(arg) : int64_t(arg));
        break;
      case 'u':
      case 'U': digits = std::to_string(static_cast<uint32_t>(arg)); break;
      case 'x':
      case 'X': digits = IntToHex(static_cast<uint32_t>(arg), 1); break;
      default: badFormat(Pattern);
    }
    // Precision counts digits only, so the sign is added afterwards, while width includes it: -5
    // with "%6.3d" becomes "-005" behind two blanks.
    if (static_cast<int>(digits.size()) < precision) digits.insert(0, size_t(precision) - digits.size(), '0');
    if (negative) digits.insert(0, 1, '-');
    if (static_cast<int>(digits.size()) < width) {
      const std::string pad(size_t(width) - digits.size(), ' ');
      digits = left ? digits + pad : pad + digits;
    }
    out += digits;
  }
  return out;
}

std::string IntToStr(int64_t Value) { return std::to_string(Value); }

std::string IntToHex(uint64_t Value, int Digits) {
  char buf[32];
  // Digits is a minimum, so longer values are not cut. The clamp to 16, the most a 64-bit value
  // needs, keeps the text within buf.
  std::snprintf(buf, sizeof buf, "%0*llX", std::clamp(Digits, 0, 16), static_cast<unsigned long long>(Value));
  return buf;
}

// Accepts leading blanks, one sign and a "$" or "0x" prefix. Trailing blanks fail, and Value is
// written only on success.
bool TryStrToInt(const std::string& S, int& Value) {
  size_t i = 0;
  while (i < S.size() && (S[i] == ' ' || S[i] == '\t')) ++i;
  bool negative = false;
  if (i < S.size() && (S[i] == '+' || S[i] == '-')) negative = S[i++] == '-';
  int base = 10;
  if (i < S.size() && S[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < S.size() && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= S.size()) return false;
  // The sign is already consumed, and from_chars into an unsigned type refuses another, so "--5"
  // fails.
  uint64_t v = 0;
  const auto r = std::from_chars(S.data() + i, S.data() + S.size(), v, base);
  if (r.ec != std::errc() || r.ptr != S.data() + S.size()) return false;
  int64_t result;
  if (base == 16) {
    // Hexadecimal covers the 32-bit pattern, as "$FFFFFFFF" = -1.
    if (v > 0xFFFFFFFFull) return false;
    result = static_cast<int32_t>(static_cast<uint32_t>(v));
    if (negative) result = -result;
    // Negating the lowest pattern leaves the range: "-$80000000" would be 2147483648 and is
    // refused.
    if (result > std::numeric_limits<int32_t>::max()) return false;
  } else {
    // The negative side reaches one further, which admits "-2147483648" but not "2147483648".
    if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) + (negative ? 1u : 0u)) return false;
    result = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  }
  Value = static_cast<int>(result);
  return true;
}

int StrToInt(const std::string& S) {
  int v = 0;
  if (!TryStrToInt(S, v)) throw EConvertError("'" + S + "' is not a valid integer value");
  return v;
}

int StrToIntDef(const std::string& S, int Default) {
  int v = 0;
  return TryStrToInt(S, v) ? v : Default;
}

// Strips control characters as well as blanks. The unsigned comparison matters: as signed chars,
// UTF-8 bytes from 0x80 up would be negative and get trimmed.
std::string TrimLeft(const std::string& S) {
  size_t b = 0;
  while (b < S.size() && static_cast<unsigned char>(S[b]) <= ' ') ++b;
  return S.substr(b);
}

std::string TrimRight(const std::string& S) {
  size_t e = S.size();
  while (e > 0 && static_cast<unsigned char>(S[e - 1]) <= ' ') --e;
  return S.substr(0, e);
}

std::string Trim(const std::string& S) { return TrimLeft(TrimRight(S)); }

// Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters stay intact.
std::string UpperCase(const std::string& S) {
  std::string r = S;
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

std::string LowerCase(const std::string& S) {
  std::string r = S;
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

int CompareText(const std::string& S1, const std::string& S2) {
  // Folding to upper case affects the order of characters between the cases: "_" sorts after every
  // letter here.
  const std::string a = UpperCase(S1), b = UpperCase(S2);
  return a < b ? -1 : (a > b ? 1 : 0);
}

bool SameText(const std::string& S1, const std::string& S2) {
  if (S1.size() != S2.size()) return false;
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (size_t i = 0; i < S1.size(); ++i)
    if (upper(S1[i]) != upper(S2[i])) return false;
  return true;
}

int AnsiCompareText(const std::string& S1, const std::string& S2) {
  const QString a = QString::fromStdString(S1).toCaseFolded();
  const QString b = QString::fromStdString(S2).toCaseFolded();
  int r = QString::localeAwareCompare(a, b);
  // Texts that collate as equal can still differ; comparing code units then keeps 0 for texts
  // whose case-folded forms are identical.
  if (r == 0) r = a.compare(b);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

bool AnsiSameText(const std::string& S1, const std::string& S2) {
  // Only pure ASCII texts of equal length take the quick path. Unequal byte lengths don't prove a
  // difference beyond ASCII: the Kelvin sign takes three bytes and folds to a one-byte k.
  bool ascii = S1.size() == S2.size();
  for (size_t i = 0; ascii && i < S1.size(); ++i) ascii = !((S1[i] | S2[i]) & 0x80);
  if (ascii) return SameText(S1, S2);
  return QString::fromStdString(S1).compare(QString::fromStdString(S2), Qt::CaseInsensitive) == 0;
}

std::string AnsiLowerCase(const std::string& S) {
  // The first byte outside ASCII hands the whole text to Qt; plain ASCII avoids the conversion to
  // UTF-16 and back.
  for (char c : S)
    if (c & 0x80) return QString::fromStdString(S).toLower().toStdString();
  return LowerCase(S);
}

std::string TextToUtf8(const std::string& Bytes) {
  // The choice covers the whole text: once isUtf8Text refuses it, every byte is converted singly,
  // including those that would form valid UTF-8 sequences.
  if (isUtf8Text(Bytes)) return Bytes;
  std::string out;
  out.reserve(Bytes.size() + Bytes.size() / 4);
  for (char ch : Bytes) appendUtf8(out, windows1252CodePoint(static_cast<unsigned char>(ch)));
  return out;
}
