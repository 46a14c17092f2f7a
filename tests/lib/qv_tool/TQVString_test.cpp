/*
 * Checks the string class: conversion of text to numbers and back, copying, appending and editing.
 * The conversions run over a table whose rows name the method to call, and convert looks that name
 * up and widens the result to one common type. Two themes recur: results must not depend on the
 * process locale, and a zero byte inside the text survives some operations but ends the text in
 * others.
 */
#include "GermanLocale.h"
#include "QVException.h"
#include "QVSizedChar.h"
#include "TQVString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <string>

namespace {

using namespace std::string_literals;

// One conversion applied to one text: either a value (as long double, which
// holds every result exactly enough to compare) or "throws".
struct ConversionCase {
  const char* name;
  // Key into the table in convert.
  const char* conversion;
  std::string text;
  bool ok;
  // Not looked at when ok is false.
  long double value;
};

void PrintTo(const ConversionCase& c, std::ostream* out) { *out << c.name; }

// The table is built on the first call and kept. An unknown name makes at throw std::out_of_range,
// which is no QVException, so a misspelt row fails instead of passing as a conversion error.
long double convert(const char* conversion, const TQVString& s) {
  static const std::map<std::string, std::function<long double(const TQVString&)>> conversions = {
      {"toShort", [](const TQVString& t) { return (long double)t.toShort(); }},
      {"toUnsignedShort", [](const TQVString& t) { return (long double)t.toUnsignedShort(); }},
      {"toLong", [](const TQVString& t) { return (long double)t.toLong(); }},
      {"toUnsignedLong", [](const TQVString& t) { return (long double)t.toUnsignedLong(); }},
      {"toInt64", [](const TQVString& t) { return (long double)t.toInt64(); }},
      {"toUnsignedInt64", [](const TQVString& t) { return (long double)t.toUnsignedInt64(); }},
      {"toFloat", [](const TQVString& t) { return (long double)t.toFloat(); }},
      {"toDouble", [](const TQVString& t) { return (long double)t.toDouble(); }},
      {"hexToLong", [](const TQVString& t) { return (long double)t.hexToLong(); }},
  };
  return conversions.at(conversion)(s);
}

class Conversion : public testing::TestWithParam<ConversionCase> {};

// A conversion skips leading white space, takes an optional sign and reads as far as the digits
// go: \" 42abc\" gives 42. Text without digits gives 0 and is no error; only a result out of range
// throws.
TEST_P(Conversion, ConvertsOrThrows) {
  const ConversionCase& c = GetParam();
  const TQVString text(c.text);
  if (c.ok) {
    EXPECT_EQ(convert(c.conversion, text), c.value);
  } else {
    // Caught by hand because the message, the info text and the place of the throw are checked
    // too.
    try {
      convert(c.conversion, text);
      ADD_FAILURE() << "no exception";
    } catch (const QVException& e) {
      EXPECT_STREQ(e.what(), "Conversion Error.");
      EXPECT_EQ(e.getInfo(), "");
      EXPECT_GT(e.getLine(), 0);
      EXPECT_NE(e.getSourceFile().find("TQVString"), std::string::npos);
    }
  }
}

// What -1 becomes when it wraps in 64 unsigned bits, 18446744073709551615.
constexpr long double kU64Max = (long double)std::numeric_limits<uint64_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Table, Conversion,
    testing::Values(
        ConversionCase{"empty_short", "toShort", "", true, 0},
        ConversionCase{"empty_long", "toLong", "", true, 0},
        ConversionCase{"empty_double", "toDouble", "", true, 0},
        ConversionCase{"empty_hex", "hexToLong", "", true, 0},
        ConversionCase{"trailing_junk", "toShort", " 42abc", true, 42},
        ConversionCase{"no_digits", "toShort", "abc", true, 0},
        ConversionCase{"white_space_kinds", "toInt64", "\t\n\v\f\r -12", true, -12},
        ConversionCase{"plus_sign", "toShort", "+7", true, 7},
        ConversionCase{"short_over", "toShort", "32768", false, 0},
        ConversionCase{"short_min", "toShort", "-32768", true, -32768},
        ConversionCase{"short_under", "toShort", "-32769", false, 0},
        ConversionCase{"ushort_max", "toUnsignedShort", "65535", true, 65535},
        ConversionCase{"ushort_over", "toUnsignedShort", "65536", false, 0},
        ConversionCase{"ushort_negative", "toUnsignedShort", "-1", false, 0},
        ConversionCase{"long_hex", "toLong", "0x1A", true, 26},
        ConversionCase{"long_octal", "toLong", "017", true, 15},
        ConversionCase{"long_octal_stops", "toLong", "09", true, 0},
        ConversionCase{"long_hex_no_digit", "toLong", "0xg", true, 0},
        ConversionCase{"long_negative_hex", "toLong", "-0x10", true, -16},
        ConversionCase{"long_max", "toLong", "2147483647", true, 2147483647},
        ConversionCase{"long_min", "toLong", "-2147483648", true, -2147483648.0L},
        ConversionCase{"long_over", "toLong", "2147483648", false, 0},
        ConversionCase{"long_eleven_digits", "toLong", "12345678901", false, 0},
        ConversionCase{"ulong_max", "toUnsignedLong", "4294967295", true, 4294967295.0L},
        ConversionCase{"ulong_over", "toUnsignedLong", "4294967296", false, 0},
        ConversionCase{"ulong_minus_one", "toUnsignedLong", "-1", true, 4294967295.0L},
        ConversionCase{"int64_min", "toInt64", "-9223372036854775808", true, -9223372036854775808.0L},
        ConversionCase{"int64_over", "toInt64", "9223372036854775808", false, 0},
        ConversionCase{"int64_huge", "toInt64", "99999999999999999999999", false, 0},
        ConversionCase{"uint64_minus_one", "toUnsignedInt64", "-1", true, kU64Max},
        ConversionCase{"uint64_over", "toUnsignedInt64", "9223372036854775808", false, 0},
        ConversionCase{"float_plain", "toFloat", "0.5", true, 0.5},
        ConversionCase{"float_over", "toFloat", "1e39", false, 0},
        ConversionCase{"float_under_negative", "toFloat", "-1e39", false, 0},
        ConversionCase{"float_overflow", "toFloat", "1e400", false, 0},
        ConversionCase{"double_big", "toDouble", "1e39", true, 1e39},
        ConversionCase{"double_overflow", "toDouble", "1e400", false, 0},
        ConversionCase{"double_negative_overflow", "toDouble", "-1e400", false, 0},
        ConversionCase{"double_underflow", "toDouble", "1e-400", false, 0},
        ConversionCase{"double_denormal", "toDouble", "4e-320", true, 4e-320},
        ConversionCase{"double_zero_exponent", "toDouble", "0e999", true, 0},
        ConversionCase{"double_no_hex", "toDouble", "0x1p3", true, 0},
        ConversionCase{"double_no_words", "toDouble", "inf", true, 0},
        ConversionCase{"double_bare_exponent", "toDouble", "2e", true, 2},
        ConversionCase{"double_point_only", "toDouble", "-.", true, 0},
        ConversionCase{"double_leading_point", "toDouble", " -.25e1x", true, -2.5},
        ConversionCase{"hex_prefix", "hexToLong", "0x7FE0", true, 32736},
        ConversionCase{"hex_lower", "hexToLong", "ff", true, 255},
        ConversionCase{"hex_clamps_high", "hexToLong", "FFFFFFFF", true, 2147483647},
        ConversionCase{"hex_clamps_low", "hexToLong", "-FFFFFFFF", true, -2147483648.0L},
        ConversionCase{"hex_min", "hexToLong", "-80000000", true, -2147483648.0L},
        ConversionCase{"stops_at_zero_byte", "toLong", "12\0""34"s, true, 12}),
    [](const auto& info) { return std::string(info.param.name); });

// With a decimal comma in force, a locale-bound reader would stop at the point and return 2 for
// 2.5, and a writer would produce 0,5.
TEST(TQVStringConversion, IgnoresTheProcessLocale) {
  double read = 0.0;
  TQVString written, set;
  {
    GermanLocale german;
    if (!german.Active()) GTEST_SKIP() << "no German locale available";
    read = TQVString("2.5").toDouble();
    written = TQVString(0.5);
    set.setNumber(0.25);
  }
  // Compared outside the block, where the German locale object is gone.
  EXPECT_EQ(read, 2.5);
  EXPECT_EQ(written, "0.5");
  EXPECT_EQ(set, "0.25");
}

TEST(TQVStringConversion, ThrowingLeavesTheTextAlone) {
  const TQVString text("99999");
  EXPECT_THROW(text.toShort(), QVException);
  EXPECT_EQ(text, "99999");
}

TEST(TQVStringFormat, NumbersAsTextTable) {
  EXPECT_EQ(TQVString(-42), "-42");
  EXPECT_EQ(TQVString(42L), "42");
  EXPECT_EQ(TQVString((unsigned short)65535), "65535");
  EXPECT_EQ(TQVString(4294967295u), "4294967295");
  EXPECT_EQ(TQVString(uint64_t(18446744073709551615ull)), "18446744073709551615");
  EXPECT_EQ(TQVString(0.5), "0.5");
  // The constructor writes six significant digits and changes to an exponent below 0.0001 or when
  // the digits do not suffice.
  EXPECT_EQ(TQVString(1234567.0), "1.23457e+06");
  EXPECT_EQ(TQVString(0.0001), "0.0001");
  EXPECT_EQ(TQVString(0.00001), "1e-05");
  EXPECT_EQ(TQVString(0.1), "0.1");

  TQVString s("old");
  EXPECT_EQ(s.setNumber(int16_t(-32768)), "-32768");
  EXPECT_EQ(s.setNumber(uint16_t(65535)), "65535");
  // Written as a difference because 2147483648 does not fit an int, so its negative is no int
  // literal.
  EXPECT_EQ(s.setNumber(int32_t(-2147483647 - 1)), "-2147483648");
  EXPECT_EQ(s.setNumber(uint32_t(4294967295u)), "4294967295");
  EXPECT_EQ(s.setNumber(int64_t(INT64_MIN)), "-9223372036854775808");
  EXPECT_EQ(s.setNumber(uint64_t(UINT64_MAX)), "18446744073709551615");
  // setNumber writes up to 20 significant digits, enough to show the binary value behind 0.1. So
  // 1e19 with its 20 digits is written out and 1e20 with 21 gets an exponent.
  EXPECT_EQ(s.setNumber(0.1), "0.10000000000000000555");
  EXPECT_EQ(s.setNumber(0.1f), "0.10000000149011611938");
  EXPECT_EQ(s.setNumber(2.0), "2");
  EXPECT_EQ(s.setNumber(1e20), "1e+20");
  EXPECT_EQ(s.setNumber(1e19), "10000000000000000000");
}

// Construction from a std::string, assignment and += keep zero bytes; copy and move construction
// and + end at the first one. Passing a TQVString by value therefore shortens such a text.
TEST(TQVStringCopy, CopyEndsAtZeroByteAssignmentKeepsAll) {
  const TQVString source("a\0b"s);
  ASSERT_EQ(source.size(), 3u);
  const TQVString copy(source);
  EXPECT_EQ(copy, "a");
  TQVString assigned;
  assigned = source;
  EXPECT_EQ(assigned.size(), 3u);
  TQVString movedFrom("x\0y"s);
  TQVString moved(std::move(movedFrom));
  EXPECT_EQ(moved, "x");
  EXPECT_EQ(source + "c", "ac");
  // The right side is cut as well: of b, zero, c only the b is added.
  EXPECT_EQ(TQVString("a") + std::string("b\0c", 3), "ab");
  EXPECT_EQ(TQVString("ab") + "c" + std::string("d") + 'e', "abcde");
  TQVString appended("a");
  appended += std::string("\0z", 2);
  EXPECT_EQ(appended.size(), 3u);
}

TEST(TQVStringAppend, NumbersAndCharacters) {
  // Numbers are appended as decimal text, while a char is appended as itself and not as its code.
  TQVString s("n=");
  s += -5;
  s += 7u;
  s += (unsigned short)9;
  s += '/';
  s += "x";
  EXPECT_EQ(s, "n=-579/x");
}

TEST(TQVStringEdit, TrimCaseHexExtensionReplace) {
  const TQVString ws(" \t\r\n");
  // Text made up of nothing but trimmed characters must come out empty.
  EXPECT_EQ(TQVString("   ").trim(ws), "");
  EXPECT_EQ(TQVString("  a b  ").trim(ws), "a b");
  EXPECT_EQ(TQVString("\r\nx\t").trim(ws), "x");
  EXPECT_EQ(TQVString("").trim(ws), "");

  // Only ASCII letters change. The two bytes of a UTF-8 umlaut stay as they are, since changing
  // one alone would give another character or broken text.
  EXPECT_EQ(TQVString("abz AZ 09 \xC3\xA4").toUpper(), "ABZ AZ 09 \xC3\xA4");
  EXPECT_EQ(TQVString("ABZ az \xC3\x84").toLower(), "abz az \xC3\x84");
  EXPECT_EQ(TQVString("A\0B"s).toLower(), "a\0b"s);

  TQVString hex;
  // Digits are upper case without padding, the prefix is put in front as given, and zero still
  // yields one digit.
  EXPECT_EQ(hex.setHex(0, "0x"), "0x");
  EXPECT_EQ(hex.setHex(255, ""), "FF");
  EXPECT_EQ(hex.setHex(8, "0x"), "0x8");
  EXPECT_EQ(hex.setHex(32736, "0x"), "0x7FE0");
  EXPECT_EQ(hex.setHex(0xFFFFFFFFu, ""), "FFFFFFFF");

  // The cut is at the last dot of the whole text, even when that dot belongs to a folder name.
  EXPECT_EQ(TQVString("C:\\data.old\\file").removeExtension(), "C:\\data");
  EXPECT_EQ(TQVString("noext").removeExtension(), "noext");
  EXPECT_EQ(TQVString("a.b.c").removeExtension(), "a.b");

  // The search goes on behind the inserted text; looking into it again would never end, as aa
  // contains a.
  EXPECT_EQ(TQVString("aaa").replaceAll("a", "aa"), "aaaaaa");
  EXPECT_EQ(TQVString("a\\b\\c").replaceAll("\\", "/"), "a/b/c");
  // An empty search text would match everywhere, so it changes nothing.
  EXPECT_EQ(TQVString("abc").replaceAll("", "x"), "abc");
  EXPECT_EQ(TQVString("abab").replaceAll("ab", ""), "");
}

TEST(TQVStringAssign, FromSizedChar) {
  TQVString s("keep");
  // The source has no storage at all, and the old text must still go.
  s = QVSizedChar();
  EXPECT_EQ(s, "");
  s = QVSizedChar(TQVString("a\0b"s));
  EXPECT_EQ(s, "a");
}

}  // namespace
