#include "QVUtf8.h"

#include <locale.h>
#include <wctype.h>

namespace {

// Bytes that are no valid UTF-8 become code points of their own, apart from all characters.
constexpr char32_t kStrayByte = 0x110000;

// The next code point of the text from pos on; pos moves past it.
char32_t nextCodePoint(const std::string& text, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  size_t length = 0;
  char32_t cp = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if (lead >= 0xC2 && lead < 0xE0) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    length = 4;
    cp = lead & 0x07;
  }
  bool valid = length != 0 && pos + length <= text.size();
  for (size_t i = 1; valid && i < length; ++i) {
    valid = (byte(pos + i) & 0xC0) == 0x80;
    cp = (cp << 6) | (byte(pos + i) & 0x3F);
  }
  // Overlong forms, surrogates and values beyond U+10FFFF are no characters either.
  if (valid) valid = !(length == 3 && cp < 0x800) && !(length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) &&
                     !(cp >= 0xD800 && cp < 0xE000);
  if (!valid) {
    ++pos;
    return kStrayByte + lead;
  }
  pos += length;
  return cp;
}

// The C locale folds only ASCII; the UTF-8 one (part of every glibc) folds every script.
// Without it, Latin-1 letters are folded here.
char32_t lowerCase(char32_t cp) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (cp >= kStrayByte) return cp;
  if (utf8) return static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), utf8));
  if ((cp >= 'A' && cp <= 'Z') || (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7)) return cp + 0x20;
  return cp;
}

}  // namespace

bool isUtf8Text(const std::string& text) {
  for (size_t pos = 0; pos < text.size();)
    if (nextCodePoint(text, pos) >= kStrayByte) return false;
  return true;
}

bool sameTextNoCase(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size())
    if (lowerCase(nextCodePoint(a, i)) != lowerCase(nextCodePoint(b, j))) return false;
  return i == a.size() && j == b.size();
}

std::string lowerCaseText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const size_t start = pos;
    const char32_t cp = nextCodePoint(text, pos);
    if (cp >= kStrayByte)
      out.append(text, start, pos - start);
    else
      appendUtf8(out, lowerCase(cp));
  }
  return out;
}

std::string repairedUtf8(const std::string& text) {
  std::string bytes;
  bytes.reserve(text.size());
  bool high = false;
  for (size_t pos = 0; pos < text.size();) {
    const char32_t cp = nextCodePoint(text, pos);
    if (cp >= kStrayByte) return text;
    int byte = cp < 0x100 ? static_cast<int>(cp) : -1;
    for (int b = 0x80; byte < 0 && b < 0xA0; ++b)
      if (windows1252CodePoint(static_cast<unsigned char>(b)) == cp) byte = b;
    if (byte < 0) return text;
    high = high || byte >= 0x80;
    bytes += static_cast<char>(byte);
  }
  if (!high) return text;
  // The bytes must be UTF-8 through and through.
  return isUtf8Text(bytes) ? bytes : text;
}
