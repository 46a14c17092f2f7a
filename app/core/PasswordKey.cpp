#include "PasswordKey.h"

#include "QVMD5.h"

#include <cstdint>

namespace {

// The characters of the bytes 0x80 to 0x9F; 0 where the code page has none.
const char32_t HighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char ToByte(char32_t C) {
  if (C < 0x80 || (C >= 0xA0 && C <= 0xFF)) return static_cast<char>(C);
  for (int i = 0; i < 32; ++i)
    if (HighControls[i] != 0 && HighControls[i] == C) return static_cast<char>(0x80 + i);
  return '?';
}

// The length of the UTF-8 sequence that starts with the byte and the bits it carries;
// 0 for a byte that cannot start one.
int SequenceLength(unsigned char Lead, char32_t& Bits) {
  if (Lead < 0x80) { Bits = Lead; return 1; }
  if ((Lead & 0xE0) == 0xC0 && Lead >= 0xC2) { Bits = Lead & 0x1F; return 2; }
  if ((Lead & 0xF0) == 0xE0) { Bits = Lead & 0x0F; return 3; }
  if ((Lead & 0xF8) == 0xF0 && Lead <= 0xF4) { Bits = Lead & 0x07; return 4; }
  return 0;
}

}  // namespace

std::string Utf8ToWindows1252(const std::string& Text) {
  std::string bytes;
  bytes.reserve(Text.size());
  size_t i = 0;
  while (i < Text.size()) {
    char32_t c = 0;
    const int length = SequenceLength(static_cast<unsigned char>(Text[i]), c);
    bool valid = length > 0 && i + static_cast<size_t>(length) <= Text.size();
    for (int k = 1; valid && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(Text[i + static_cast<size_t>(k)]);
      valid = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms and surrogates are not characters.
    valid = valid && !(length == 3 && c < 0x800) && !(length == 4 && (c < 0x10000 || c > 0x10FFFF)) &&
            !(c >= 0xD800 && c <= 0xDFFF);
    bytes += valid ? ToByte(c) : '?';
    i += valid ? static_cast<size_t>(length) : 1;
  }
  return bytes;
}

std::string ContentKeyOfPassword(const std::string& Password) {
  const std::string bytes = Utf8ToWindows1252(Password);
  return QVMD5().hexDigest(bytes.data(), bytes.size());
}
