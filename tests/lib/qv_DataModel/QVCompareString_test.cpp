/*
 * Checks how two texts are compared once a type code has said what they stand for. The factory
 * turns the code into a comparer, which converts both texts and applies the mode; data elements
 * take the same path with their own value on the left and the rule on the right. The table holds
 * one row for each behaviour, and the tests after it cover failed conversions, codes without a
 * comparer, the parsing of person names and the trace. The factory is a single shared object, but
 * a comparer belongs to whoever asked for it.
 */
#include "EQVCondition.h"
#include "IQVCompareString.h"
#include "QVCompareObjectFactory.h"
#include "QVException.h"
#include "QVPersonName.h"
#include "QVTrace.h"
#include "QVXMLDataElement.h"
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace {

// The comparers take the mode as a 16-bit number, so the enumeration values are converted once
// here. Some rows of the table pass plain numbers instead to reach modes that no comparer answers.
constexpr int16_t kEqual = static_cast<int16_t>(EQVCondition::EQUAL);
constexpr int16_t kGreater = static_cast<int16_t>(EQVCondition::GREATER);
constexpr int16_t kGreaterOrEqual = static_cast<int16_t>(EQVCondition::GREATER_OR_EQUAL);
constexpr int16_t kLike = static_cast<int16_t>(EQVCondition::LIKE);
constexpr int16_t kSmaller = static_cast<int16_t>(EQVCondition::SMALLER);
constexpr int16_t kSmallerOrEqual = static_cast<int16_t>(EQVCondition::SMALLER_OR_EQUAL);

bool compare(uint8_t code, const char* first, const char* second, int16_t mode) {
  // The caller owns the comparer, and the pointer frees it even when compare throws. A code
  // without a comparer gives null, which is turned into an exception so that a wrong row fails and
  // does not crash the run.
  std::unique_ptr<IQVCompareString> comparer(
      QVCompareObjectFactory::instance().createComparer(code));
  if (!comparer) throw std::logic_error("no comparer");
  return comparer->compare(first, second, mode);
}

// A row reads as a sentence, first, mode, second, whereas compare takes the mode last.
struct Case {
  const char* name;
  uint8_t code;
  const char* first;
  int16_t mode;
  const char* second;
  bool result;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Comparison : public testing::TestWithParam<Case> {};

TEST_P(Comparison, Answers) {
  const Case& c = GetParam();
  EXPECT_EQ(compare(c.code, c.first, c.second, c.mode), c.result);
}

// Text goes by characters, so "10" is below "9", while code 4 compares numbers and accepts 0x10 as
// 16 and 010 as 8. The unsigned codes read decimal digits only: "0x10" stops at the x and gives 0,
// and -1 wraps to 4294967295. Like holds for text and numbers when either side contains the other,
// but dates must be equal for it. Dates and times are compared without a calendar check, so
// February 30 is after February 28 and 25:00 after 24:59:59. Person names know only equal and
// like; the ordering modes answer false.
INSTANTIATE_TEST_SUITE_P(Table, Comparison, testing::Values(
    Case{"text_case_orders", 1, "abc", kGreater, "ABC", true},
    Case{"text_trailing_blank_differs", 1, "abc", kEqual, "abc ", false},
    Case{"text_prefix_is_smaller", 1, "ab", kSmaller, "abc", true},
    Case{"text_like_either_way", 1, "b", kLike, "abc", true},
    Case{"text_ten_sorts_before_nine", 1, "10", kGreater, "9", false},
    Case{"long_ten_above_nine", 4, "10", kGreater, "9", true},
    Case{"long_hex", 4, "0x10", kEqual, "16", true},
    Case{"long_octal", 4, "010", kEqual, "8", true},
    Case{"long_no_digits_is_zero", 4, "abc", kEqual, "0", true},
    Case{"long_like_digits", 4, "123", kLike, "2", true},
    Case{"long_like_prefix", 4, "12", kLike, "123", true},
    Case{"long_like_sign", 4, "-5", kLike, "5", true},
    Case{"short_compares_as_long", 2, "-3", kSmaller, "2", true},
    Case{"unsigned_minus_one_wraps", 5, "-1", kEqual, "4294967295", true},
    Case{"unsigned_decimal_only", 3, "0x10", kEqual, "0", true},
    Case{"int64_eleven_digits", 6, "12345678901", kGreater, "12345678900", true},
    Case{"double_one", 8, "1.0", kEqual, "1", true},
    Case{"double_like_prints_short", 8, "1.5", kLike, "1.50", true},
    Case{"float_compares_as_double", 7, "0.1", kEqual, "0.1", true},
    Case{"double_like_zero", 4, "0", kLike, "10", true},
    Case{"date_no_calendar_check", 9, "2005-02-30", kGreater, "2005-02-28", true},
    Case{"date_short_digits", 9, "2005-1-5", kEqual, "2005-01-05", true},
    Case{"date_year_alone_smaller", 9, "2005", kSmaller, "2005-01-01", true},
    Case{"date_like_year_month", 9, "2005-01-05", kLike, "2005-01", false},
    Case{"date_like_equal", 9, "2005-01-05", kLike, "2005-1-5", true},
    Case{"date_like_different", 9, "2005-01-05", kLike, "2005-01-06", false},
    Case{"date_dicom_text_orders", 9, "20050105", kSmaller, "20050106", true},
    Case{"date_dicom_text_never_like", 9, "20050105", kLike, "20050105", false},
    Case{"time_with_and_without_seconds", 10, "10:30", kEqual, "10:30:00", true},
    Case{"time_short_digits", 10, "9:5:3", kEqual, "09:05:03", true},
    Case{"time_fraction_cut", 10, "10:30:30.5", kEqual, "10:30:30", true},
    Case{"time_no_normalisation", 10, "25:00", kGreater, "24:59:59", true},
    Case{"time_like", 10, "10:30", kLike, "10:30:00", true},
    Case{"time_invalid_never_like", 10, "25:00", kLike, "25:00", false},
    Case{"name_equal", 12, "Doe^John", kEqual, "Doe^John", true},
    Case{"name_comma_form", 12, "Doe^John", kEqual, "Doe,John", true},
    Case{"name_blank_form", 12, "Doe^John", kEqual, "John Doe", false},
    Case{"name_never_greater", 12, "Doe^John", kGreater, "Adams", false},
    Case{"name_never_greater_or_equal", 12, "Doe^John", kGreaterOrEqual, "Doe^John", false},
    Case{"name_never_smaller_or_equal", 12, "Doe^John", kSmallerOrEqual, "Doe^John", false},
    Case{"name_like_last_name", 12, "Doe^John", kLike, "Doe", true},
    Case{"name_like_prefix", 12, "^^^Dr", kLike, "Dr", true},
    Case{"name_like_empty_rule", 12, "Doe^John", kLike, "", false},
    Case{"name_equal_empty_rule", 12, "Doe^John", kEqual, "", false},
    Case{"mode_exists", 1, "a", 1, "a", false},
    Case{"mode_exists_with_value", 4, "1", 2, "1", false},
    Case{"mode_not_like", 1, "a", 8, "b", false},
    Case{"mode_unknown", 8, "1", 99, "1", false}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(QVCompareString, OutOfRangeThrowsAndTheElementIsConvertedFirst) {
  // 12345678901 does not fit into 32 bits, whose largest signed value is 2147483647. Code 6 works
  // with 64 bits and takes it.
  EXPECT_THROW(compare(4, "12345678901", "1", kEqual), QVException);
  EXPECT_NO_THROW(compare(6, "12345678901", "1", kEqual));
  try {
    // The right side can fail as well; the error must not be swallowed and answered with false.
    compare(4, "1", "99999999999", kEqual);
    FAIL();
  } catch (const QVException& e) {
    EXPECT_STREQ(e.what(), "Conversion Error.");
  }
}

TEST(QVCompareObjectFactory, CodesWithoutComparer) {
  QVCompareObjectFactory& factory = QVCompareObjectFactory::instance();
  EXPECT_EQ(&factory, &QVCompareObjectFactory::instance());
  // 127, 128 and 255 lie where a code taken for a signed byte would turn negative.
  for (int code : {0, 11, 13, 127, 128, 255})
    EXPECT_EQ(factory.createComparer(static_cast<uint8_t>(code)), nullptr) << code;
  for (int code = 1; code <= 12; ++code) {
    if (code == 11) continue;
    // Held by a pointer because each call creates an object that the caller has to delete.
    std::unique_ptr<IQVCompareString> comparer(factory.createComparer(static_cast<uint8_t>(code)));
    EXPECT_NE(comparer, nullptr) << code;
  }
}

TEST(QVPersonName, ParsesEachForm) {
  struct NameCase { const char* text; const char* last; const char* first; const char* middle;
                    const char* prefix; const char* suffix; };
  // With carets or commas the order is last, first, middle, prefix, suffix, and blanks around a
  // part are dropped. What follows the fourth comma stays together, so the suffix is "Jr,III".
  // With blanks only, the first word is taken as the last name and the rest as the first name,
  // which is why "John Doe" does not equal "Doe^John" in the table above.
  const NameCase cases[] = {
      {" Doe^John^Q^Dr^Jr \r\n", "Doe", "John", "Q", "Dr", "Jr"},
      {"Doe, John ,Q,Dr,Jr,III", "Doe", "John", "Q", "Dr", "Jr,III"},
      {"Doe,John", "Doe", "John", "", "", ""},
      {"John  Paul Doe", "John", "Paul Doe", "", "", ""},
      {"Doe", "Doe", "", "", "", ""},
      {"", "", "", "", "", ""},
  };
  for (const NameCase& c : cases) {
    const QVPersonName name{TQVString(c.text)};
    EXPECT_EQ(name.getLastName(), c.last) << c.text;
    EXPECT_EQ(name.getFirstName(), c.first) << c.text;
    EXPECT_EQ(name.getMiddleName(), c.middle) << c.text;
    EXPECT_EQ(name.getPrefix(), c.prefix) << c.text;
    EXPECT_EQ(name.getSuffix(), c.suffix) << c.text;
  }
  std::ostringstream out;
  // Written in the order prefix, last, middle, first, suffix. An empty name writes nothing, not
  // even blanks, so the text ends with the bar.
  out << QVPersonName(TQVString("Doe^John^Q^Dr^Jr")) << '|' << QVPersonName(TQVString(""));
  EXPECT_EQ(out.str(), "Dr Doe Q John Jr|");
}

TEST(BQVDataElement, TheCodeArgumentPicksTheComparer) {
  const QVXMLDataElement element(QVTagAddress(std::string("a"), 0), 1, "10");
  // The element was created with type 1, yet the code in the call decides: as numbers 10 is above
  // 9, as text it is not.
  EXPECT_TRUE(element.compareGreater("9", 4));
  EXPECT_FALSE(element.compareGreater("9", 1));
  EXPECT_TRUE(element.compareGreaterOrEqual("10", 4));
  EXPECT_TRUE(element.compareSmaller("11", 4));
  EXPECT_TRUE(element.compareSmallerOrEqual("10", 8));
  EXPECT_TRUE(element.compareLike("0", 4));
  // A code without a comparer answers false without an exception, unlike a value that cannot be
  // converted, which throws as the last check shows.
  for (uint8_t code : {0, 11, 13}) EXPECT_FALSE(element.compareEqual("10", code)) << int(code);
  EXPECT_TRUE(element.compareEqual("10", 1));
  EXPECT_THROW(element.compareEqual("99999999999", 4), QVException);
}

TEST(BQVDataElement, TracesEachComparison) {
  std::ostringstream trace;
  // The trace goes through a global pointer to a local stream, so it must be null again before the
  // stream is gone.
  g_pDebugStream = &trace;
  const QVXMLDataElement element(QVTagAddress(std::string("a"), 0), 1, "10");
  element.compareGreaterOrEqual("9", 4);
  // Code 0 has no comparer, so this call must leave no trace. The search from position 1 below
  // proves that only the first comparison was written.
  element.compareEqual("9", 0);
  g_pDebugStream = nullptr;
  // Searching backwards from position 0 can match only at the start, so this checks how the trace
  // begins and leaves the rest open.
  EXPECT_EQ(trace.str().rfind("Comparing: Mode[GREATER_OR_EQUAL] Rule[9] Compare[10].FILE : ", 0), 0u)
      << trace.str();
  EXPECT_EQ(trace.str().find("Comparing", 1), std::string::npos);
}

}  // namespace
