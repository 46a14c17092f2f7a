/*
 * Checks a counted byte buffer that may contain zero bytes: its storage, its copies and its stream
 * form, which is the decimal length, one separator byte and then that many raw bytes. Values are
 * compared through bytesOf and written, which go by the length and not by the first zero byte. A
 * table of broken inputs checks that a failed read replaces the old value by an empty one.
 */
#include "QVSizedChar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

using namespace std::string_literals;

// Tells a value without storage from an empty one, which gives an empty string.
std::string bytesOf(const QVSizedChar& value) {
  return value.getData() ? std::string(value.getData(), value.getLength()) : "<none>";
}

std::string written(const QVSizedChar& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

TEST(QVSizedChar, StorageAndTerminatingZero) {
  const QVSizedChar none;
  EXPECT_EQ(none.getData(), nullptr);
  EXPECT_EQ(none.getLength(), 0u);

  // Copying a value without storage yields an empty value that does have storage, namely the
  // terminating zero.
  const QVSizedChar copyOfNone(none);
  ASSERT_NE(copyOfNone.getData(), nullptr);
  EXPECT_EQ(copyOfNone.getData()[0], '\0');

  const QVSizedChar fromText(TQVString("a\0b"s));
  EXPECT_EQ(fromText.getLength(), 3u);
  EXPECT_EQ(bytesOf(fromText), "a\0b"s);
  // The terminator lies behind the counted bytes, at index 3 for length 3.
  EXPECT_EQ(fromText.getData()[3], '\0');

  QVSizedChar set;
  EXPECT_EQ(set.setData("xyz", 2), 2u);
  EXPECT_STREQ(set.getData(), "xy");
  // Replacing the value by part of itself.
  set.setData(set.getData() + 1, 1);
  // The source lay inside the buffer being replaced, so setData has to take the byte before giving
  // that buffer up.
  EXPECT_EQ(bytesOf(set), "y");
}

TEST(QVSizedChar, CopiesAreIndependent) {
  auto original = std::make_unique<QVSizedChar>(TQVString("abc"));
  QVSizedChar copy(*original);
  QVSizedChar assigned;
  assigned = *original;
  // Self-assignment must not release the bytes it is about to copy.
  assigned = assigned;
  EXPECT_NE(copy.getData(), original->getData());
  EXPECT_NE(assigned.getData(), original->getData());
  original.reset();
  EXPECT_EQ(bytesOf(copy), "abc");
  EXPECT_EQ(bytesOf(assigned), "abc");
}

TEST(QVSizedChar, StreamFormRoundTrips) {
  const QVSizedChar empty(TQVString(""));
  // Nine bytes with blanks, a line break, a zero and a digit, so a reader that looked for the end
  // instead of counting would stop early.
  const QVSizedChar tricky(TQVString("a b\0\n 7 c"s));
  EXPECT_EQ(written(QVSizedChar(TQVString("abc"))), "3 abc");
  EXPECT_EQ(written(empty), "0 ");
  EXPECT_EQ(written(QVSizedChar()), "0 ");

  // Back to back, with no separator of their own.
  std::stringstream stream;
  stream << tricky << empty << QVSizedChar(TQVString("xy"));
  QVSizedChar first, second, third;
  stream >> first >> second >> third;
  ASSERT_TRUE(stream);
  EXPECT_EQ(bytesOf(first), bytesOf(tricky));
  EXPECT_EQ(second.getLength(), 0u);
  ASSERT_NE(second.getData(), nullptr);
  EXPECT_EQ(bytesOf(third), "xy");
}

TEST(QVSizedChar, ReadSkipsExactlyOneByteAfterTheLength) {
  // The blanks before the length are skipped and the first line break is the separator; the second
  // one already belongs to the value.
  std::istringstream stream("  2\n\n x");
  QVSizedChar value;
  stream >> value;
  EXPECT_TRUE(stream);
  EXPECT_EQ(bytesOf(value), "\n ");
}

struct BadInput {
  const char* name;
  std::string text;
};

void PrintTo(const BadInput& c, std::ostream* out) { *out << c.name; }

class QVSizedCharBadInput : public testing::TestWithParam<BadInput> {};

// Every broken form leaves failbit set and an empty value with storage, never the old value.
TEST_P(QVSizedCharBadInput, FailsWithAnEmptyValue) {
  std::istringstream stream(GetParam().text);
  QVSizedChar value(TQVString("old"));
  stream >> value;
  EXPECT_TRUE(stream.fail());
  EXPECT_EQ(value.getLength(), 0u);
  ASSERT_NE(value.getData(), nullptr);
  EXPECT_EQ(value.getData()[0], '\0');
}

// The short case offers three of five bytes. The lone 0 needs no bytes but still fails, as its
// separator is missing.
INSTANTIATE_TEST_SUITE_P(Table, QVSizedCharBadInput,
                         testing::Values(BadInput{"empty", ""}, BadInput{"no_digits", "x abc"},
                                         BadInput{"negative", "-3 abc"}, BadInput{"short", "5 abc"},
                                         BadInput{"no_separator", "0"},
                                         // A huge length in a short stream must not allocate its size.
                                         BadInput{"huge_length", "2147483647 abc"},
                                         BadInput{"beyond_int", "99999999999 abc"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
