/*
 * Checks the Blowfish class against known cipher values and against its own rules for keys and
 * data lengths. Data is encrypted in place, in blocks of 8 bytes, so the helpers take strings by
 * value and return the changed copy. A key is set with setPassword before use, and the helper
 * keyed() does this in one step. Published values must pass through toBlockLayout first, because
 * the class stores the halves of a block in the opposite byte order.
 */
#include "QVBlowfishEncryption.h"
#include "QVException.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Takes two digits at a time, so 4EF9 becomes the bytes 4E and F9. A single digit left over at the
// end is dropped.
std::string fromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// A published block (first byte most significant) in this system's layout: each 4-byte
// half is stored least significant byte first.
std::string toBlockLayout(const std::string& hex) {
  std::string bytes = fromHex(hex);
  // Expects exactly 8 bytes. For 0123456789ABCDEF the halves 01 23 45 67 and 89 AB CD EF become 67
  // 45 23 01 and EF CD AB 89.
  std::reverse(bytes.begin(), bytes.begin() + 4);
  std::reverse(bytes.begin() + 4, bytes.end());
  return bytes;
}

std::string encrypted(QVBlowfishEncryption& blowfish, std::string bytes) {
  blowfish.encrypt(reinterpret_cast<unsigned char*>(&bytes[0]), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

std::string decrypted(QVBlowfishEncryption& blowfish, std::string bytes) {
  blowfish.decrypt(reinterpret_cast<unsigned char*>(&bytes[0]), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

QVBlowfishEncryption keyed(const std::string& key) {
  QVBlowfishEncryption blowfish;
  blowfish.setPassword(TQVString(key));
  return blowfish;
}

struct VectorCase {
  const char* name;
  const char* key;
  const char* plain;
  const char* cipher;
};
// GoogleTest finds this function by its name and signature and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const VectorCase& c, std::ostream* os) { *os << c.name; }

class BlowfishVector : public testing::TestWithParam<VectorCase> {};

TEST_P(BlowfishVector, MatchesPublishedCipherInBlockLayout) {
  const VectorCase& c = GetParam();
  // The key goes in as plain bytes in published order; the reversal concerns the data blocks
  // alone.
  QVBlowfishEncryption blowfish = keyed(fromHex(c.key));
  EXPECT_EQ(encrypted(blowfish, toBlockLayout(c.plain)), toBlockLayout(c.cipher));
  EXPECT_EQ(decrypted(blowfish, toBlockLayout(c.cipher)), toBlockLayout(c.plain));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BlowfishVector,
    testing::Values(
        VectorCase{"zero_key", "0000000000000000", "0000000000000000", "4EF997456198DD78"},
        VectorCase{"ones_key", "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        VectorCase{"mixed", "3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        VectorCase{"counting", "FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        VectorCase{"key_24_bytes", "F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677",
                   "FEDCBA9876543210", "05044B62FA52D080"}),
    [](const auto& i) { return std::string(i.param.name); });

// States the stored bytes directly for one vector, without toBlockLayout, so a mistake in that
// helper cannot cancel out. 4EF99745 is stored as 45 97 F9 4E.
TEST(Blowfish, ZeroVectorBytesAsStored) {
  QVBlowfishEncryption blowfish = keyed(std::string(8, '\0'));
  EXPECT_EQ(encrypted(blowfish, std::string(8, '\0')),
            fromHex("4597F94E78DD9861"));
}

TEST(Blowfish, RoundTripLeavesTailAndKeepsBlocksIndependent) {
  QVBlowfishEncryption blowfish = keyed("7C19E04BA35D82F6E1B0C47A9D3528EF");
  const std::string plain = "ABCDEFGHABCDEFGHtail5";   // two equal blocks and a 5-byte tail
  const std::string cipher = encrypted(blowfish, plain);
  // Equal plain blocks give equal cipher blocks, since no block influences the next. The last 5 of
  // the 21 bytes do not fill a block and stay as they are, as does a whole input of 7 bytes.
  EXPECT_EQ(cipher.substr(0, 8), cipher.substr(8, 8));
  EXPECT_NE(cipher.substr(0, 8), plain.substr(0, 8));
  EXPECT_EQ(cipher.substr(16), "tail5");
  EXPECT_EQ(decrypted(blowfish, cipher), plain);

  EXPECT_EQ(encrypted(blowfish, "1234567"), "1234567");
  EXPECT_EQ(decrypted(blowfish, "1234567"), "1234567");
}

// Keys a and b first differ at byte 73 and must act alike. Key c differs at byte 72, the last one
// that counts, and must give another result.
TEST(Blowfish, KeyBytesAfterTheSeventySecondAreIgnored) {
  const std::string base(72, 'k');
  QVBlowfishEncryption a = keyed(base + "one"), b = keyed(base + "two");
  QVBlowfishEncryption c = keyed(std::string(71, 'k') + "x");
  EXPECT_EQ(encrypted(a, "plainblk"), encrypted(b, "plainblk"));
  EXPECT_NE(encrypted(a, "plainblk"), encrypted(c, "plainblk"));
}

TEST(Blowfish, KeyWithZeroBytesIsUsedWhole) {
  QVBlowfishEncryption shortKey = keyed("a");
  // The explicit length 3 keeps the zero byte and the b. If the key were cut at the zero, it would
  // equal the one-letter key above and both results would match.
  QVBlowfishEncryption zeroKey = keyed(std::string("a\0b", 3));
  EXPECT_NE(encrypted(shortKey, "plainblk"), encrypted(zeroKey, "plainblk"));
}

TEST(Blowfish, EmptyPasswordThrowsAndKeepsTheKey) {
  QVBlowfishEncryption blowfish = keyed("first");
  // This result is the reference for the check after the failed call: the password has to be
  // refused before the existing key is changed.
  const std::string before = encrypted(blowfish, "plainblk");
  try {
    blowfish.setPassword(TQVString(""));
    FAIL() << "no exception";
  } catch (const QVException& e) {
    EXPECT_NE(std::string(e.what()).find("Invalid Password: No Password specified"),
              std::string::npos);
  }
  EXPECT_EQ(encrypted(blowfish, "plainblk"), before);
}

// Setting a second password must leave no trace of the first, so the object has to match one keyed
// just once. A clone does not carry the key over and behaves like an object that was never given a
// password, so callers must set one on it.
TEST(Blowfish, NewPasswordReplacesTheKeyAndCloneIsUnkeyed) {
  QVBlowfishEncryption rekeyed = keyed("first");
  rekeyed.setPassword(TQVString("second"));
  QVBlowfishEncryption fresh = keyed("second");
  EXPECT_EQ(encrypted(rekeyed, "plainblk"), encrypted(fresh, "plainblk"));

  std::unique_ptr<IQVEncryption> copy = fresh.clone();
  QVBlowfishEncryption unkeyed;
  std::string a = "plainblk", b = "plainblk";
  copy->encrypt(reinterpret_cast<unsigned char*>(&a[0]), 8);
  EXPECT_EQ(a, encrypted(unkeyed, b));
  EXPECT_EQ(std::string(copy->getName()), "Blowfish");
  EXPECT_EQ(std::string(fresh.getName()), "Blowfish");
}

}  // namespace
