#include "Iso2022Text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace render {

namespace {

constexpr char kEsc = '\x1B';
constexpr char kShiftOut = '\x0E';  // to G1
constexpr char kShiftIn = '\x0F';   // back to G0

enum class Converter { None, Japanese, Korean, Chinese };

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The first declared multi-byte set decides.
Converter converterFor(const std::string& declaredSets) {
  size_t start = 0;
  while (start <= declaredSets.size()) {
    const size_t end = std::min(declaredSets.find('\\', start), declaredSets.size());
    const std::string term = trimmed(declaredSets.substr(start, end - start));
    if (term == "ISO 2022 IR 87" || term == "ISO 2022 IR 159") return Converter::Japanese;
    if (term == "ISO 2022 IR 149") return Converter::Korean;
    if (term == "ISO 2022 IR 58") return Converter::Chinese;
    start = end + 1;
  }
  return Converter::None;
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

}  // namespace

bool iso2022ToUtf8(const std::string& value, const std::string& declaredSets, bool personName, std::string& out) {
  const Converter converter = converterFor(declaredSets);
  if (converter == Converter::None) return false;
  const std::vector<std::string> groups = personName ? componentGroups(value) : std::vector<std::string>{value};
  std::string result;
  for (size_t g = 0; g < groups.size(); ++g) {
    const std::string text = converter == Converter::Japanese ? groups[g] : shiftedG1(groups[g]);
    std::string decoded;
    if (!convert(converterName(converter), text, decoded)) return false;
    result += (g ? "=" : "") + decoded;
  }
  out = std::move(result);
  return true;
}

}  // namespace render
