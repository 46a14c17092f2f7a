#include "QVUtf8.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct SameCase {
  const char* name;
  std::string a;
  std::string b;
  bool same;
};

void PrintTo(const SameCase& c, std::ostream* out) { *out << c.name; }

class SameTextNoCase : public testing::TestWithParam<SameCase> {};

TEST_P(SameTextNoCase, FoldsEveryScriptAndNoStrayByte) {
  const SameCase& c = GetParam();
  EXPECT_EQ(sameTextNoCase(c.a, c.b), c.same);
  EXPECT_EQ(sameTextNoCase(c.b, c.a), c.same);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SameTextNoCase,
    testing::Values(SameCase{"ascii", "Doe^John", "DOE^JOHN", true}, SameCase{"umlauts", "Müller Jürgen", "MÜLLER JÜRGEN", true},
                    SameCase{"cyrillic_and_greek", "Иванов Σοφία", "ИВАНОВ ΣΟΦΊΑ", true},
                    SameCase{"sharp_s_is_no_ss", "Straße", "STRASSE", false},
                    SameCase{"prefix", "Müller", "Müllers", false}, SameCase{"empty", "", "", true},
                    SameCase{"latin1_byte_is_not_its_letter", "M\xFCller", "Müller", false},
                    SameCase{"stray_bytes_equal_themselves", "M\xFCller", "M\xFCller", true},
                    SameCase{"truncated_sequence", "M\xC3", "M\xC3", true}),
    [](const auto& i) { return std::string(i.param.name); });

// Only text that reads as UTF-8 again once its characters are taken back to Windows-1252
// bytes is repaired; any other text, right or wrong, stays as it is.
TEST(RepairedUtf8, UndoesOneEncodingTooManyAndNothingElse) {
  const std::pair<std::string, std::string> cases[] = {
      {"M\xC3\x83\xC2\xBCller", "M\xC3\xBCller"},               // ü through Latin-1
      {"Strau\xC3\x83\xC5\xB8", "Strau\xC3\x9F"},               // ß: its second byte is Windows-1252's Ÿ
      {"M\xC3\xBCller", "M\xC3\xBCller"},                         // right already: ü alone is no UTF-8 byte
      {"Doe^John", "Doe^John"},                                   // ASCII
      {"\xE5\xB1\xB1\xE7\x94\xB0", "\xE5\xB1\xB1\xE7\x94\xB0"},      // beyond Windows-1252
      {"M\xFCller", "M\xFCller"},                                // no UTF-8 at all
      {"\xC3\x83\xC2\xA9t\xC3\xA9", "\xC3\x83\xC2\xA9t\xC3\xA9"},    // mixed: é right beside é encoded twice
  };
  for (const auto& [text, repaired] : cases) EXPECT_EQ(repairedUtf8(text), repaired) << text;
}

}  // namespace
