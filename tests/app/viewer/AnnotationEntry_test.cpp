// The text form of one annotation: writing it, and reading it back from whole,
// short and malformed lines.
#include "AnnotationEntry.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

namespace {

// Checks the line format of an annotation in both directions: tool number, four coordinates and a
// text, joined by the separator. The text is opaque to the entry parser and is read further by the
// angle, measure and density parsers according to the tool. Outputs are often preset to stale
// values, because a parser has to overwrite them even when a field is missing or unreadable.
const std::string S = kAnnotationSeparator;

TEST(AnnotationEntry, IsWrittenWithTheBrokenBarAsUtf8AndReadBack) {
  const std::string entry = WriteAnnotationEntry(4, 1000, 2000, -11000, 22000, "_");
  // The literals are split because a hex escape takes in the digits after it: "\xA61000" would be
  // read as one escape. Before a minus sign no split is needed.
  EXPECT_EQ(entry, "4\xC2\xA6" "1000\xC2\xA6" "2000\xC2\xA6-11000\xC2\xA6" "22000\xC2\xA6_");
  int32_t x1 = 9, y1 = 9, x2 = 9, y2 = 9;
  std::string text = "old";
  EXPECT_EQ(ParseAnnotationEntry(entry, x1, y1, x2, y2, text), 4);
  EXPECT_EQ(x1, 1000);
  EXPECT_EQ(y1, 2000);
  EXPECT_EQ(x2, -11000);
  EXPECT_EQ(y2, 22000);
  EXPECT_EQ(text, "_");
}

TEST(AnnotationEntry, TheTextKeepsEverythingAfterTheFifthSeparator) {
  int32_t x1, y1, x2, y2;
  std::string text;
  EXPECT_EQ(ParseAnnotationEntry(WriteAnnotationEntry(8, 1, 2, 3, 4, "a" + S + "b" + S), x1, y1, x2, y2, text), 8);
  EXPECT_EQ(text, "a" + S + "b" + S);
  // A complete angle: ten fields on one line.
  const std::string angle = "10" + S + "1250" + S + "3300" + S + "8000" + S + "3300" + S + "8000" + S + "3300" + S +
                            "8000" + S + "9000" + S + "90.00";
  EXPECT_EQ(ParseAnnotationEntry(angle, x1, y1, x2, y2, text), 10);
  int32_t x3, y3, x4, y4;
  double value = -1;
  ParseAngleText(text, x3, y3, x4, y4, value);
  EXPECT_EQ(x3, 8000);
  EXPECT_EQ(y3, 3300);
  EXPECT_EQ(x4, 8000);
  EXPECT_EQ(y4, 9000);
  EXPECT_DOUBLE_EQ(value, 90.0);
  // The open angle's "_" has no second leg.
  ParseAngleText("_", x3, y3, x4, y4, value);
  // The OR of the four is zero exactly when each one is zero.
  EXPECT_EQ(x3 | y3 | x4 | y4, 0);
  EXPECT_EQ(value, 0);
}

struct Malformed {
  const char* name;
  std::string line;
  int32_t tool, x1, y1, x2, y2;
  std::string text;
};
// GoogleTest finds this by argument type and prints the case's name instead of its raw bytes.
void PrintTo(const Malformed& m, std::ostream* os) { *os << m.name; }

class MalformedLines : public testing::TestWithParam<Malformed> {};

TEST_P(MalformedLines, LeaveEveryOutputDefined) {
  const Malformed& m = GetParam();
  int32_t x1 = 7, y1 = 7, x2 = 7, y2 = 7;
  std::string text = "stale";
  EXPECT_EQ(ParseAnnotationEntry(m.line, x1, y1, x2, y2, text), m.tool);
  EXPECT_EQ(x1, m.x1);
  EXPECT_EQ(y1, m.y1);
  EXPECT_EQ(x2, m.x2);
  EXPECT_EQ(y2, m.y2);
  EXPECT_EQ(text, m.text);
}

// A field before the text counts only when a separator follows it: "4" alone gives tool 0, and
// with four separators the 220 is lost and y2 is 0. Numbers are read up to the first foreign
// character, so " -12b" gives -12, and values out of range stop at the int32_t limits. A lone 0xA6
// byte is no separator, so "4", that byte and "10" form one field that reads as 4.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedLines,
    testing::Values(Malformed{"empty", "", 0, 0, 0, 0, 0, ""}, Malformed{"no_separator", "4", 0, 0, 0, 0, 0, ""},
                    Malformed{"two_fields", "4" + S + "10", 4, 0, 0, 0, 0, ""},
                    Malformed{"four_separators", "4" + S + "10" + S + "20" + S + "110" + S + "220", 4, 10, 20, 110, 0, ""},
                    Malformed{"letters", "x" + S + "1a" + S + " -12b" + S + "+3" + S + "" + S + "t", 0, 1, -12, 3, 0, "t"},
                    Malformed{"overflow", "4" + S + "99999999999" + S + "-99999999999" + S + "2147483648" + S +
                                              "-2147483648" + S,
                              4, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, ""},
                    Malformed{"latin1_byte", std::string("4\xA6" "10") + S + "1" + S + "2" + S + "3" + S + "_", 4, 1, 2, 3, 0, ""}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(AnnotationEntry, MeasuredValuesAreWrittenAndReadInTheCLocale) {
  EXPECT_EQ(MeasureValueText(25), "25.00");
  EXPECT_EQ(MeasureValueText(1234.5), "1234.50");
  EXPECT_EQ(MeasureValueText(-0.5), "-0.50");
  EXPECT_DOUBLE_EQ(ParseMeasureValue("25.00"), 25.0);
  EXPECT_DOUBLE_EQ(ParseMeasureValue(" +1234.56 mm"), 1234.56);
  // Reading stops where the number does: a user's comma is not a decimal point.
  EXPECT_DOUBLE_EQ(ParseMeasureValue("25,37"), 25.0);
  EXPECT_EQ(ParseMeasureValue("abc"), 0);
  EXPECT_EQ(ParseMeasureValue("nan"), 0);
  // A value too large for a double gives 0 and not infinity, as "nan" does.
  EXPECT_EQ(ParseMeasureValue("1e999"), 0);
}

TEST(AnnotationEntry, DensityTextsGiveMinimumMaximumAndMean) {
  int32_t lo = 9, hi = 9, mean = 9;
  ParseDensityText("12" + S + "340" + S + "56", lo, hi, mean);
  EXPECT_EQ(lo, 12);
  EXPECT_EQ(hi, 340);
  EXPECT_EQ(mean, 56);
  ParseDensityText("", lo, hi, mean);
  EXPECT_EQ(lo | hi | mean, 0);
  // With a single separator the 7 is a second field that nothing closes, so the maximum stays 0;
  // the mean, having no field, is 0 too.
  ParseDensityText("-5" + S + "7", lo, hi, mean);
  EXPECT_EQ(lo, -5);
  EXPECT_EQ(hi, 0);
  EXPECT_EQ(mean, 0);
}

}  // namespace
