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

}  // namespace
