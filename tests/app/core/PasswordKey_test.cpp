/*
 * Checks how a password becomes a content key: its UTF-8 text is turned into Windows-1252 bytes,
 * and the key is the digest of those bytes in upper-case hexadecimal.
 */
#include "PasswordKey.h"

#include <gtest/gtest.h>

namespace {

TEST(PasswordKey, IsTheUpperCaseDigestOfTheWindows1252Bytes) {
  EXPECT_EQ(ContentKeyOfPassword(""), "D495655882F9D46F63A4F23FEACB0C09");
  EXPECT_EQ(ContentKeyOfPassword("abc"), "90DAD17FCFF9DC007EECF3757E79146E");
  EXPECT_NE(ContentKeyOfPassword("Abc"), ContentKeyOfPassword("abc"));
  // The ü is two bytes in UTF-8 but the single byte FC in Windows-1252, so a digest of the UTF-8
  // text would give another key.
  EXPECT_EQ(ContentKeyOfPassword("Müller"), "529B6BC1E734DB468B15EE9D12339B13");
  EXPECT_EQ(ContentKeyOfPassword("Geheim€"), "49AC31A327B0F0B10AC7E1F102EE1A08");
}

// A valid character outside the code page gives one question mark whatever its length, so the four
// bytes of the emoji become one. Bytes that form no valid UTF-8 give one each, so the three-byte
// overlong form becomes three.
TEST(PasswordKey, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  const struct {
    const char* text;
    std::string bytes;
  } cases[] = {
      {"aZ09 ~", "aZ09 ~"},
      {"äöüßÄÖÜ", "\xE4\xF6\xFC\xDF\xC4\xD6\xDC"},
      {"€‚Šœž\xC2\xA0Ÿ", "\x80\x82\x8A\x9C\x9E\xA0\x9F"},
      {"Łódź", "?\xF3" "d?"},
      {"\xC2\x81", "?"},               // a C1 control character
      {"x😀y", "x?y"},
      {"\xFF\xC3" "a", "??a"},         // bytes that are no UTF-8
      {"\xE0\x80\xAF", "???"},         // an overlong form
      {"\xED\xA0\x80", "???"},         // a surrogate
      {"\xC3", "?"},                   // a sequence cut short
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToWindows1252(c.text), c.bytes) << c.text;
}

}  // namespace
