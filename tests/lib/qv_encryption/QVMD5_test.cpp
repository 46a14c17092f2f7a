/*
 * Checks QVMD5 against a table of known digests, hashing each input once in a single call and once
 * in pieces through a Context. The same table ties the integer from digest to foldHexString
 * applied to the 32 hex digits, and a second table pins down the folding by itself. The remaining
 * tests hold fixed integers, a digest with a leading zero byte and the effect of letter case.
 */
#include "QVMD5.h"
#include <gtest/gtest.h>
#include <string>

namespace {

struct DigestCase {
  const char* name;
  std::string input;
  const char* hex;
};
void PrintTo(const DigestCase& c, std::ostream* os) { *os << c.name; }

class Md5Digest : public testing::TestWithParam<DigestCase> {};

TEST_P(Md5Digest, MatchesRfc1321) {
  const DigestCase& c = GetParam();
  QVMD5 md5;
  EXPECT_EQ(std::string(md5.hexDigest(c.input.data(), c.input.size())), c.hex);
  EXPECT_EQ(md5.digest(c.input.data(), static_cast<int>(c.input.size())),
            QVMD5::foldHexString(c.hex, 32));
}

TEST_P(Md5Digest, SameWhenFedInPieces) {
  const DigestCase& c = GetParam();
  QVMD5::Context context;
  QVMD5::md5Init(context);
  const auto* bytes = reinterpret_cast<const unsigned char*>(c.input.data());
  // As 64 is no multiple of 7, the tenth piece starts at byte 63 and crosses the block boundary
  // for inputs of 65 or 80 bytes. For the empty input the loop does not run, and md5Final follows
  // md5Init directly.
  for (size_t i = 0; i < c.input.size(); i += 7)
    QVMD5::md5Update(context, bytes + i, static_cast<unsigned>(std::min<size_t>(7, c.input.size() - i)));
  unsigned char result[16];
  QVMD5::md5Final(result, context);
  EXPECT_EQ(QVMD5::toHexString(result, 16), c.hex);
}

// MD5 padding adds at least one byte and an 8-byte length: 55 + 1 + 8 = 64 still fills one block,
// while 56 bytes need a second.
INSTANTIATE_TEST_SUITE_P(
    Table, Md5Digest,
    testing::Values(
        DigestCase{"empty", "", "D41D8CD98F00B204E9800998ECF8427E"},
        DigestCase{"a", "a", "0CC175B9C0F1B6A831C399E269772661"},
        DigestCase{"abc", "abc", "900150983CD24FB0D6963F7D28E17F72"},
        DigestCase{"message_digest", "message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        DigestCase{"alphanumeric",
                   "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                   "D174AB98D277D9F5A5611C2C9F419D9F"},
        DigestCase{"eighty_digits", std::string(
                   "1234567890123456789012345678901234567890"
                   "1234567890123456789012345678901234567890"),
                   "57EDF4A22BE3C955AC49DA2E2107B67A"},
        DigestCase{"len55", std::string(55, 'a'), "EF1772B6DFF9A122358552954AD0DF65"},
        DigestCase{"len56", std::string(56, 'a'), "3B0C8AC703F828B04C6C197006D17218"},
        DigestCase{"len63", std::string(63, 'a'), "B06521F39153D618550606BE297466D5"},
        DigestCase{"len64", std::string(64, 'a'), "014842D480B571495A4A0363793F7367"},
        DigestCase{"len65", std::string(65, 'a'), "C743A45E0D2E6A95CB859ADAE0248435"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Md5, CheckValuesOfTheTestSuite) {
  QVMD5 md5;
  EXPECT_EQ(md5.digest("", 0), -131073);        // 0xFFFDFFFF
  // The integer is the OR of the digest's four groups of eight digits: 90015098, 3CD24FB0,
  // D6963F7D and 28E17F72 give FEF77FFF.
  EXPECT_EQ(md5.digest("abc", 3), -17334273);   // 0xFEF77FFF
}

TEST(Md5, DigestWithZeroByteKeepsAllDigits) {
  // The digest of "168" starts with a zero byte.
  QVMD5 md5;
  EXPECT_EQ(std::string(md5.hexDigest("168", 3)), "006F52E9102A8D3BE2FE5614F42BA989");
}

TEST(Md5, KeyOfAPasswordDependsOnLetterCase) {
  QVMD5 md5;
  EXPECT_EQ(std::string(md5.hexDigest("secret", 6)), "5EF50BDFAEBA5BE9DABDC9804099A663");
  EXPECT_NE(std::string(md5.hexDigest("Secret", 6)), "5EF50BDFAEBA5BE9DABDC9804099A663");
}

struct FoldCase {
  const char* name;
  const char* text;
  int maxDigits;
  uint32_t value;
};
void PrintTo(const FoldCase& c, std::ostream* os) { *os << c.name; }

class Md5Fold : public testing::TestWithParam<FoldCase> {};

TEST_P(Md5Fold, FoldsHexDigits) {
  const FoldCase& c = GetParam();
  EXPECT_EQ(static_cast<uint32_t>(QVMD5::foldHexString(c.text, c.maxDigits)), c.value);
}

// Past eight digits the value turns round instead of losing its top digit: 12345678 turned left by
// one digit is 23456781, OR 9 gives 23456789, and the next turn, OR 0, gives 34567892.
INSTANTIATE_TEST_SUITE_P(
    Table, Md5Fold,
    testing::Values(FoldCase{"two_digits", "1A", 32, 26},
                    FoldCase{"lower_case", "1a", 32, 26},
                    FoldCase{"eight_digits", "12345678", 32, 0x12345678},
                    FoldCase{"ten_digits", "1234567890", 32, 0x34567892},
                    FoldCase{"limited", "12345678", 2, 0x12},
                    FoldCase{"empty", "", 32, 0},
                    FoldCase{"stops_at_non_digit", "1G2", 32, 1}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
