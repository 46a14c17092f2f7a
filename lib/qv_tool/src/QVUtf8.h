#pragma once
#include <string>

// Appends the UTF-8 bytes of a code point; one beyond U+10FFFF appends nothing.
inline void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x110000) {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The character of a Windows-1252 byte; the five bytes the code page leaves unassigned
// give the C1 controls of the same number.
inline char32_t windows1252CodePoint(unsigned char byte) {
  static const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  return byte >= 0x80 && byte < 0xA0 ? high[byte - 0x80] : byte;
}

// The text is valid UTF-8 throughout (plain ASCII included).
bool isUtf8Text(const std::string& text);

// Equal without regard to case, for UTF-8 texts: umlauts and the letters of other
// scripts fold as well. A byte that is no valid UTF-8 equals only itself.
bool sameTextNoCase(const std::string& a, const std::string& b);

// The text in small letters, every script folded as sameTextNoCase folds it; bytes that
// are no valid UTF-8 stay as they are.
std::string lowerCaseText(const std::string& text);

// UTF-8 text that a writer took for Windows-1252 (or Latin-1) and encoded again
// ("MÃ¼ller"), as it was before ("Müller"); any other text as it stands.
std::string repairedUtf8(const std::string& text);
