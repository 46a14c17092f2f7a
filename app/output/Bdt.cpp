/*
 * Loads a BDT file whole and finds fields by scanning it line by line. Each line holds a
 * three-digit length, a four-digit field id and the content, as in "01380000020": length 13, field
 * 8000, content "0020". GetField splits the block and MatchLine tests and converts each line;
 * IsValid is a GetField call for field 8000. Nothing is indexed, so every query walks the whole
 * block.
 */
#include "Bdt.h"

#include "QVFileWriter.h"
#include "QVUtf8.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace {

// The BDT length field as a number: optional blanks and sign, then digits only.
bool parseLength(std::string_view text, int& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  int v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  value = negative ? -v : v;
  return true;
}

// Field ids are compared as four characters, so 101 becomes "0101".
std::string idText(int id) {
  std::string s = std::to_string(id);
  if (s.size() < 4) s.insert(0, "0");
  return s;
}

}  // namespace

TBDTParser::TBDTParser(const std::string& Path) { LoadFile(Path); }

TBDTParser::~TBDTParser() = default;

int TBDTParser::LoadFile(const std::string& Path) {
  // The old block is released before the new one is read, so a failed load leaves the parser empty
  // and GetField returns -1.
  FBlock.clear();
  FBlock.shrink_to_fit();
  FSize = 0;
  FLoaded = false;
  std::string block;
  size_t size = 0;
  try {
    if (!QVFileWriter::readBytes(Path, block, true)) return errno == ENOMEM ? -2 : -1;
    size = block.size();
    // FSize was taken before these two zero bytes, so the scan never treats them as content.
    block.append(2, '\0');
  } catch (const std::bad_alloc&) {
    return -2;
  }
  FBlock.swap(block);
  FSize = size;
  FLoaded = true;
  return 1;
}

// Joins the contents of all matching lines and returns the length in UTF-8 bytes. Zero can also
// mean matches without content; Count tells the difference. When nothing is loaded, Text and Count
// stay untouched.
int TBDTParser::GetField(int Id, std::string& Text, int Mode, int& Count) const {
  if (!FLoaded) return -1;
  Text.clear();
  int matches = 0;
  std::string content;
  const char* data = FBlock.data();
  size_t offset = 0;
  while (offset < FSize) {
    // A line ends at CR LF, a lone CR or a lone LF; the last one may have no end.
    size_t end = offset;
    while (end < FSize && data[end] != '\r' && data[end] != '\n') ++end;
    std::string_view line(data + offset, end - offset);
    // The line is a text: a zero byte ends it.
    if (const void* zero = std::memchr(line.data(), 0, line.size()))
      line = line.substr(0, size_t(static_cast<const char*>(zero) - line.data()));
    if (MatchLine(Id, line, content, Mode)) {
      ++matches;
      Text += content;
    }
    offset = end;
    // CR and LF are skipped one after the other, so CR LF counts as one line end.
    if (offset < FSize && data[offset] == '\r') ++offset;
    if (offset < FSize && data[offset] == '\n') ++offset;
  }
  Count = matches;
  return int(Text.size());
}

int TBDTParser::MatchLine(int Id, std::string_view Line, std::string& Content, int Mode) const {
  if (Line.size() < 7 || Line.substr(3, 4) != idText(Id)) return 0;
  int length = 0;
  // BDT counts a line's length with its CR LF.
  if (!parseLength(Line.substr(0, 3), length)) length = int(Line.size()) + 2;
  std::string bytes(Line.substr(7));
  // Must run before the UTF-8 conversion: it replaces single bytes, and UTF-8 sequences can
  // contain the same values, such as 0x84.
  ReplaceUmlauts(bytes);
  Content.clear();
  for (char c : bytes) appendUtf8(Content, windows1252CodePoint(static_cast<unsigned char>(c)));
  // Lines of 78 or more run on into the next match without a break.
  if (Mode != 0 && length < 78) Content += Mode == 1 ? "<br>" : "\n\n";
  return 1;
}

bool TBDTParser::IsValid() const {
  std::string text;
  int count = 0;
  return GetField(8000, text, 1, count) > 0 && count > 0;
}

void TBDTParser::ReplaceUmlauts(std::string& Text) {
  std::string out;
  out.reserve(Text.size() + 8);
  for (char ch : Text) {
    switch (static_cast<unsigned char>(ch)) {
      case 0xE4: case 0x84: out += "ae"; break;
      case 0xF6: case 0x94: out += "oe"; break;
      case 0xFC: case 0x81: out += "ue"; break;
      case 0xD6: case 0x99: out += "Oe"; break;
      case 0xC4: case 0x8E: out += "Ae"; break;
      case 0xDC: case 0x9A: out += "Ue"; break;
      // Both codes become 0xDF, which the later Windows-1252 step turns into ß.
      case 0xDF: case 0xE1: out += '\xDF'; break;
      default: out += ch;
    }
  }
  Text.swap(out);
}
