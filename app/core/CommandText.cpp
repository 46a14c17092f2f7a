#include "CommandText.h"

#include <cctype>
#include <cstring>

const char* const CommandPrefix = "qorbo:\\\\";

namespace {

// Where the command begins at the fixed positions (counted from 0).
constexpr size_t kFixedStart = 8;

std::string lowerPart(const std::string& text, size_t first, size_t count) {
  if (text.size() < first + count) return std::string();
  std::string part = text.substr(first, count);
  for (char& c : part) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return part;
}

bool hasAt(const std::string& text, size_t at, const char* part) {
  return lowerPart(text, at, std::strlen(part)) == part;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Every "%" with two hexadecimal digits as the byte they stand for; "%00", which no
// path can hold, and a "%" without two digits stay as written.
std::string percentDecoded(const std::string& text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    const int high = text[i] == '%' && i + 2 < text.size() ? hexDigit(text[i + 1]) : -1;
    const int low = high >= 0 ? hexDigit(text[i + 2]) : -1;
    if (low < 0 || (high == 0 && low == 0)) {
      decoded += text[i];
      continue;
    }
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return decoded;
}

TCommandText atPositions(const std::string& Text, size_t Start) {
  TCommandText parsed;
  parsed.Command = lowerPart(Text, Start, 4);
  parsed.Panel = lowerPart(Text, Start, 9);
  if (Text.size() > Start + 5) parsed.Payload = Text.substr(Start + 5);
  return parsed;
}

// What may stand between "qorbo:" and the command, longest first, and the separators
// after which the link is in a form that a browser has parsed as a URL. The two of
// eight characters in all are those of the command texts and of the links of old.
struct TLinkPrefix {
  const char* text;  // lower-cased
  const char* browserSeparators;
};
const TLinkPrefix kLinkPrefixes[] = {
    {"%5c%5c", ":/"}, {"\\\\", ""}, {"///", ":/"}, {"//", "/"}, {"", ":/"}};

}  // namespace

TCommandText ParseCommandText(const std::string& Text) {
  if (!hasAt(Text, 0, "qorbo:")) return atPositions(Text, kFixedStart);
  for (const TLinkPrefix& prefix : kLinkPrefixes) {
    if (!hasAt(Text, 6, prefix.text)) continue;
    const size_t start = 6 + std::strlen(prefix.text);
    const size_t separator = start + 4;
    // The separator may be missing only where nothing follows (a browser drops it).
    const char mark = Text.size() > separator ? Text[separator] : '\0';
    if (Text.size() < separator || (mark != '\0' && mark != ':' && mark != '/')) break;
    TCommandText parsed = atPositions(Text, start);
    if (mark == '\0' || !std::strchr(prefix.browserSeparators, mark) || parsed.Payload.empty()) return parsed;
    if (parsed.Command == "path") {
      // A browser escapes blanks, umlauts and "%" of a path, and has no working folder.
      parsed.Payload = percentDecoded(parsed.Payload);
      if (parsed.Payload[0] != '/') parsed.Payload.insert(0, "/");
    } else if (parsed.Command == "text") {
      // "qorbo:TEXT:<url>" keeps a blank of its URL, which a browser would send as "%20".
      for (size_t at = parsed.Payload.find(' '); at != std::string::npos; at = parsed.Payload.find(' ', at))
        parsed.Payload.replace(at, 1, "%20");
    }
    return parsed;
  }
  return atPositions(Text, kFixedStart);
}
