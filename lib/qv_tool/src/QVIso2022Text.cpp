#include "QVIso2022Text.h"

#include "QVUtf8.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

constexpr char kEsc = '\x1B';
constexpr char kShiftOut = '\x0E';  // to G1
constexpr char kShiftIn = '\x0F';   // back to G0

enum class Converter { None, Japanese, Korean, Chinese };

// The sets a value is written in: the converter of its multi-byte sets, and
// whether bytes 0xA1 to 0xDF are half-width katakana (JIS X 0201 in G1).
struct DeclaredSets {
  Converter converter = Converter::None;
  bool katakana = false;
};

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The first declared multi-byte set decides the converter.
DeclaredSets declaredSets(const std::string& declared) {
  DeclaredSets sets;
  size_t start = 0;
  while (start <= declared.size()) {
    const size_t end = std::min(declared.find('\\', start), declared.size());
    const std::string term = trimmed(declared.substr(start, end - start));
    if (term == "ISO 2022 IR 13") sets.katakana = true;
    if (sets.converter == Converter::None) {
      if (term == "ISO 2022 IR 13" || term == "ISO 2022 IR 87" || term == "ISO 2022 IR 159")
        sets.converter = Converter::Japanese;
      if (term == "ISO 2022 IR 149") sets.converter = Converter::Korean;
      if (term == "ISO 2022 IR 58") sets.converter = Converter::Chinese;
    }
    start = end + 1;
  }
  return sets;
}

const char* converterName(Converter converter) {
  switch (converter) {
    case Converter::Japanese: return "ISO-2022-JP-2";
    case Converter::Korean: return "ISO-2022-KR";
    case Converter::Chinese: return "ISO-2022-CN-EXT";
    default: return nullptr;
  }
}

// The component groups of a person name: split at each '=' met while G0 holds
// a single-byte set (inside a two-byte set the byte is half a character).
std::vector<std::string> componentGroups(const std::string& name) {
  std::vector<std::string> groups;
  bool twoByteG0 = false;
  size_t start = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == kEsc && i + 2 < name.size()) {
      // ESC $ B, ESC $ @ and ESC $ ( F put a two-byte set into G0; ESC $ ) F
      // puts one into G1; ESC ( F puts a single-byte set into G0.
      if (name[i + 1] == '$') twoByteG0 = twoByteG0 || name[i + 2] == 'B' || name[i + 2] == '@' || name[i + 2] == '(';
      else if (name[i + 1] == '(') twoByteG0 = false;
    } else if (name[i] == '=' && !twoByteG0) {
      groups.push_back(name.substr(start, i - start));
      start = i + 1;
    }
  }
  groups.push_back(name.substr(start));
  return groups;
}

// DICOM writes the Korean and Chinese sets of G1 as 8-bit bytes; the
// converter reads them as 7-bit bytes between shift-out and shift-in.
std::string shiftedG1(const std::string& text) {
  std::string out;
  bool shifted = false;
  for (char c : text) {
    const bool high = (static_cast<unsigned char>(c) & 0x80) != 0;
    if (high != shifted) out += high ? kShiftOut : kShiftIn;
    shifted = high;
    out += high ? static_cast<char>(c & 0x7F) : c;
  }
  if (shifted) out += kShiftIn;
  return out;
}

bool convert(const char* from, const std::string& text, std::string& out) {
  iconv_t cd = iconv_open("UTF-8", from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::vector<char> in(text.begin(), text.end());
  char* inPtr = in.data();
  size_t inLeft = in.size();
  std::string result;
  char buffer[256];
  bool ok = true;
  while (ok) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t done = inLeft ? iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft)
                               : iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    result.append(buffer, static_cast<size_t>(outPtr - buffer));
    if (done != static_cast<size_t>(-1)) {
      if (inLeft == 0 && outPtr == buffer) break;
    } else if (errno != E2BIG) {
      ok = false;
    }
  }
  iconv_close(cd);
  if (ok) out = std::move(result);
  return ok;
}

// Japanese text whose G1 holds half-width katakana (ISO 2022 IR 13), written
// as single 8-bit bytes, which the converter does not read: they become their
// characters here, and the runs between them go through the converter, each
// starting in the two-byte set that the run before left in G0.
bool japaneseWithKatakana(const std::string& text, std::string& out) {
  std::string result, run, g0;
  const auto flush = [&] {
    std::string decoded;
    if (!convert("ISO-2022-JP-2", run, decoded)) return false;
    result += decoded;
    run = g0;
    return true;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == kEsc && text.compare(i, 3, "\x1B)I") == 0) {
      // Katakana into G1: where they already are.
      i += 2;
    } else if (c == kEsc && i + 2 < text.size() && (text[i + 1] == '(' || text[i + 1] == '$')) {
      // A set into G0: ESC ( F, ESC $ F or ESC $ ( F.
      const size_t length = text[i + 1] == '$' && text[i + 2] == '(' ? 4 : 3;
      const std::string escape = text.substr(i, length);
      g0 = text[i + 1] == '$' ? escape : std::string();
      run += escape;
      i += escape.size() - 1;
    } else if (c >= 0xA1 && c <= 0xDF) {
      if (!flush()) return false;
      appendUtf8(result, 0xFF61 + (c - 0xA1));
    } else if (c >= 0x80) {
      return false;
    } else {
      run += text[i];
    }
  }
  if (!flush()) return false;
  out = std::move(result);
  return true;
}

}  // namespace

bool iso2022ToUtf8(const std::string& value, const std::string& declared, bool personName, std::string& out) {
  const DeclaredSets sets = declaredSets(declared);
  if (sets.converter == Converter::None) return false;
  const std::vector<std::string> groups = personName ? componentGroups(value) : std::vector<std::string>{value};
  std::string result;
  for (size_t g = 0; g < groups.size(); ++g) {
    std::string decoded;
    if (sets.converter != Converter::Japanese) {
      if (!convert(converterName(sets.converter), shiftedG1(groups[g]), decoded)) return false;
    } else if (!(sets.katakana ? japaneseWithKatakana(groups[g], decoded)
                               : convert(converterName(sets.converter), groups[g], decoded))) {
      return false;
    }
    result += (g ? "=" : "") + decoded;
  }
  out = std::move(result);
  return true;
}

bool iso2022MultiByteDeclared(const std::string& declared) { return declaredSets(declared).converter != Converter::None; }
