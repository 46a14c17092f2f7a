/*
 * Loads a BDT file into memory and looks up fields by their number. A line consists of a
 * 3-character length, a 4-character field id and the content. Lookups scan the whole block from
 * the start and join the contents of all matching lines, which Decode turns into UTF-8. GetField
 * spells umlauts out and can add breaks for the report, while GetText keeps the letters. The
 * encoding is decided once per file at loading.
 */
#include "Bdt.h"

#include "QVFileWriter.h"
#include "QVUtf8.h"
#include "TQVString.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace {

// The BDT length field as a number: optional blanks and sign, then digits only.
bool parseLength(std::string_view text, int& value) {
  // "013" gives 13, while an empty field or a blank after the digits fails and leaves value
  // untouched. There is no overflow check; the caller passes three characters.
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

std::string idText(int id) {
  std::string s = std::to_string(id);
  // Adds a single zero, which suits three-digit ids: 102 becomes "0102", and 8000 stays as it is.
  if (s.size() < 4) s.insert(0, "0");
  return s;
}

// The umlauts and sharp s as code pages 1252 and 850 write them: spelled out for the
// report's text, kept as letters where names are compared.
struct TUmlaut {
  unsigned char Ansi;
  unsigned char Dos;
  const char* Spelled;
  char32_t Letter;
};
// The sharp s is "spelled" as its own Windows-1252 byte, so Spelled texts must pass through
// appendAnsi to become UTF-8.
const TUmlaut Umlauts[] = {{0xE4, 0x84, "ae", 0xE4}, {0xF6, 0x94, "oe", 0xF6}, {0xFC, 0x81, "ue", 0xFC},
                           {0xD6, 0x99, "Oe", 0xD6}, {0xC4, 0x8E, "Ae", 0xC4}, {0xDC, 0x9A, "Ue", 0xDC},
                           {0xDF, 0xE1, "\xDF", 0xDF}};

const TUmlaut* umlautOf(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // No byte stands in both the Ansi and the Dos column, so a match is unambiguous without knowing
  // the code page: 0xE4 and 0x84 both find the same entry.
  for (const TUmlaut& u : Umlauts)
    if (byte == u.Ansi || byte == u.Dos) return &u;
  return nullptr;
}

// The umlaut whose UTF-8 form starts the text, and that form's length.
const TUmlaut* utf8UmlautAt(std::string_view text, size_t& length) {
  for (const TUmlaut& u : Umlauts) {
    std::string letter;
    appendUtf8(letter, u.Letter);
    if (text.substr(0, letter.size()) == letter) {
      length = letter.size();
      return &u;
    }
  }
  return nullptr;
}

// Windows-1252 bytes as UTF-8.
void appendAnsi(std::string& out, std::string_view bytes) {
  for (char c : bytes) appendUtf8(out, windows1252CodePoint(static_cast<unsigned char>(c)));
}

// Text of UTF-8 with bytes beyond ASCII; any other is of a code page.
bool isUtf8File(const std::string& bytes) {
  const bool beyondAscii =
      std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  return beyondAscii && isUtf8Text(bytes);
}

// Does the line carry the field?
bool carries(std::string_view line, const std::string& id) { return line.size() >= 7 && line.substr(3, 4) == id; }

}  // namespace

TBDTParser::TBDTParser(const std::string& Path) { LoadFile(Path); }

TBDTParser::~TBDTParser() = default;

int TBDTParser::LoadFile(const std::string& Path) {
  // The old content goes first, so a failed load leaves the parser empty and not loaded. The
  // result is 1 on success, -2 when memory runs out and -1 for other read errors.
  FBlock.clear();
  FBlock.shrink_to_fit();
  FSize = 0;
  FLoaded = false;
  FUtf8 = false;
  std::string block;
  size_t size = 0;
  try {
    if (!QVFileWriter::readBytes(Path, block, true)) return errno == ENOMEM ? -2 : -1;
    size = block.size();
    FUtf8 = isUtf8File(block);
    // The two zero bytes lie behind the size taken above, so FSize does not count them and line
    // scanning does not see them.
    block.append(2, '\0');
  } catch (const std::bad_alloc&) {
    return -2;
  }
  // Comes after the steps that may throw, so FBlock receives only a completely prepared block.
  FBlock.swap(block);
  FSize = size;
  FLoaded = true;
  return 1;
}

template <class Visit>
void TBDTParser::ForEachLine(Visit&& Action) const {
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
    Action(line);
    // Goes on from the real line end, not from a zero byte inside the line, so text behind such a
    // zero is skipped rather than read as a new line.
    offset = end;
    if (offset < FSize && data[offset] == '\r') ++offset;
    if (offset < FSize && data[offset] == '\n') ++offset;
  }
}

int TBDTParser::GetField(int Id, std::string& Text, int Mode, int& Count) const {
  // Without a loaded file, Text and Count keep the caller's values. Otherwise the result is the
  // byte length of Text, and Count tells a field with empty content from a missing one.
  if (!FLoaded) return -1;
  Text.clear();
  int matches = 0;
  std::string content;
  ForEachLine([&](std::string_view line) {
    if (!MatchLine(Id, line, content, Mode)) return;
    ++matches;
    Text += content;
  });
  Count = matches;
  return int(Text.size());
}

int TBDTParser::MatchLine(int Id, std::string_view Line, std::string& Content, int Mode) const {
  if (!carries(Line, idText(Id))) return 0;
  int length = 0;
  // BDT counts a line's length with its CR LF.
  if (!parseLength(Line.substr(0, 3), length)) length = int(Line.size()) + 2;
  // In "0138000ABCD" the length is 13 (3 + 4 + 4 characters and CR LF), the id 8000 and the
  // content "ABCD".
  Content = Decode(Line.substr(7), true);
  // The declared length decides: 13 gets a break, while a line of 78 or more is joined directly to
  // the next match. Mode 1 adds "<br>", other nonzero modes two line feeds, and 0 nothing.
  if (Mode != 0 && length < 78) Content += Mode == 1 ? "<br>" : "\n\n";
  return 1;
}

std::string TBDTParser::GetText(int Id) const {
  std::string text;
  if (!FLoaded) return text;
  const std::string id = idText(Id);
  ForEachLine([&](std::string_view line) {
    if (carries(line, id)) text += Decode(line.substr(7), false);
  });
  return text;
}

std::string TBDTParser::Decode(std::string_view Bytes, bool Spelled) const {
  std::string text;
  text.reserve(Bytes.size() + 8);
  if (FUtf8) {
    // Copying single bytes keeps multi-byte characters whole, because an umlaut's lead byte cannot
    // match in the middle of another character.
    for (size_t i = 0; i < Bytes.size();) {
      size_t length = 0;
      const TUmlaut* umlaut = Spelled ? utf8UmlautAt(Bytes.substr(i), length) : nullptr;
      if (umlaut) {
        appendAnsi(text, umlaut->Spelled);
        i += length;
      } else {
        text += Bytes[i++];
      }
    }
    return text;
  }
  if (Spelled) {
    std::string bytes(Bytes);
    // Must precede the conversion, since it looks for code page bytes. The UTF-8 form of 0xC4 is
    // C3 84, and its second byte would be taken for the Dos form of another umlaut.
    ReplaceUmlauts(bytes);
    appendAnsi(text, bytes);
    return text;
  }
  for (char c : Bytes) {
    const TUmlaut* umlaut = umlautOf(c);
    if (umlaut)
      appendUtf8(text, umlaut->Letter);
    else
      appendAnsi(text, std::string_view(&c, 1));
  }
  return text;
}

std::string TBDTParser::DateDigits(const std::string& Text) {
  std::string date = TQVString(Text).trim(" \t");
  // "24.12.1999" becomes "24121999"; eight plain digits pass unchanged, and other forms give an
  // empty text. Day and month ranges are not checked.
  if (date.size() == 10 && date[2] == '.' && date[5] == '.')
    date = date.substr(0, 2) + date.substr(3, 2) + date.substr(6);
  const bool digits = date.size() == 8 && date.find_first_not_of("0123456789") == std::string::npos;
  return digits ? date : std::string();
}

bool TBDTParser::IsValid() const {
  std::string text;
  int count = 0;
  // In mode 1 a line with a declared length below 78 yields at least "<br>", so field 8000 counts
  // even without content. An unloaded parser gives -1 and is not valid.
  return GetField(8000, text, 1, count) > 0 && count > 0;
}

// Expects code page bytes, not UTF-8; bytes that are not in the table pass through unchanged.
void TBDTParser::ReplaceUmlauts(std::string& Text) {
  std::string out;
  out.reserve(Text.size() + 8);
  for (char ch : Text) {
    const TUmlaut* umlaut = umlautOf(ch);
    if (umlaut)
      out += umlaut->Spelled;
    else
      out += ch;
  }
  Text.swap(out);
}
