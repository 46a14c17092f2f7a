/*
 * Turns RTF bytes into paragraphs of formatted runs in a single pass. Read looks at one byte at a
 * time: braces push and pop a Group, a backslash leads to ControlWord, and other bytes go to Char.
 * Bytes from 0x80 up and those written as \'hh gather in FBytes until FlushBytes decodes them
 * together. Text and Emit then append the result to the current paragraph or the font table, as
 * the top group's destination says. Font and colour tables are stored while reading, so they must
 * come before the text that refers to them.
 */
#include "RtfReader.h"

#include "QVUtf8.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <map>

namespace {

constexpr size_t MaxDepth = 100;

enum class Destination { Text, Skip, FontTable, ColorTable };

struct Group {
  TRtfCharFormat format;
  int uc = 1;
  Destination destination = Destination::Text;
};

struct Color {
  // Stays false for an entry without components, such as the empty first one in
  // "{\colortbl;\red255...;}"; \cf then leaves the text in the view's own colour.
  bool set = false;
  uint8_t r = 0, g = 0, b = 0;
};

// Destinations whose text is not the document's, also where no \* marks them.
const char* const SkippedDestinations[] = {
    "pict", "object", "fldinst", "stylesheet", "info", "header", "headerl", "headerr", "headerf", "footer",
    "footerl", "footerr", "footerf", "footnote", "listtable", "listoverridetable", "revtbl", "rsidtbl",
    "generator", "xmlnstbl", "nonshppict", "shp", "themedata", "colorschememapping", "latentstyles",
    "datastore", "filetbl", "pgdsctbl", "template", "docvar", "userprops", "bkmkstart", "bkmkend"};

// Control words that stand for a character; a cell ends with a tab.
const char* SymbolText(const std::string& word) {
  static const std::pair<const char*, const char*> symbols[] = {
      {"line", u8"\u2028"}, {"tab", "\t"},          {"cell", "\t"},          {"nestcell", "\t"},
      {"emdash", u8"\u2014"}, {"endash", u8"\u2013"}, {"bullet", u8"\u2022"}, {"lquote", u8"\u2018"},
      {"rquote", u8"\u2019"}, {"ldblquote", u8"\u201C"}, {"rdblquote", u8"\u201D"}};
  for (const auto& s : symbols)
    if (word == s.first) return s.second;
  return nullptr;
}

class Reader {
public:
  explicit Reader(const std::string& bytes) : FIn(bytes) {}

  TRtfDocument Read() {
    while (FPos < FIn.size() && !FStopped) {
      const char c = FIn[FPos++];
      switch (c) {
        case '{': OpenGroup(); break;
        case '}': CloseGroup(); break;
        case '\\': ControlWord(); break;
        // Line breaks in the source only wrap the file; paragraphs come from \par.
        case '\r':
        case '\n': break;
        default: Char(static_cast<unsigned char>(c)); break;
      }
    }
    FlushBytes();
    // The last paragraph often lacks a closing \par. It is kept when it has text, but no blank
    // paragraph is added for its sake.
    if (!FParagraph.Runs.empty()) FDocument.Paragraphs.push_back(std::move(FParagraph));
    return std::move(FDocument);
  }

private:
  Group& Top() { return FStack.back(); }

  void OpenGroup() {
    FlushBytes();
    FSkipChars = 0;
    if (FStack.size() >= MaxDepth) {
      FStopped = true;
      return;
    }
    FStack.push_back(FStack.empty() ? Group() : Top());
  }

  void CloseGroup() {
    // Must run before the pop, since the pending bytes belong to this group's format and
    // destination. It also ensures that no bytes are pending once the stack is empty, where Top
    // would be invalid.
    FlushBytes();
    FSkipChars = 0;
    if (FStack.empty()) return;
    const bool fontTable = Top().destination == Destination::FontTable;
    // The last font of a table may end without a semicolon. After one that had it, this call finds
    // no open entry and stores nothing.
    if (fontTable) CommitFont();
    FStack.pop_back();
    // Text before any \f is in the default font, known once the font table is read.
    if (fontTable && !FStack.empty() && Top().destination == Destination::Text && Top().format.Font.empty())
      Top().format.Font = FontName(FDefaultFont);
    if (FStack.empty()) FStopped = true;  // the document's own group has ended
  }

  // A text byte (not inside a control word).
  void Char(unsigned char c) {
    if (FStack.empty()) return;
    if (FSkipChars > 0) {
      --FSkipChars;
      return;
    }
    // Held back rather than decoded singly, because in UTF-8 and other multi-byte code pages one
    // character spans several bytes.
    if (c >= 0x80) {
      FBytes += char(c);
      return;
    }
    FlushBytes();
    const Destination d = Top().destination;
    if (d == Destination::ColorTable) {
      // Each semicolon ends one colour entry; the components themselves arrive through Word.
      if (c == ';') CommitColor();
      return;
    }
    if (d == Destination::FontTable) {
      if (c == ';') CommitFont();
      else FFontName += char(c);
      return;
    }
    if (c == '\t') Emit("\t");
    else if (c >= 0x20) Emit(std::string(1, char(c)));
  }

  void ControlWord() {
    if (FPos >= FIn.size()) return;
    const char c = FIn[FPos];
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      ++FPos;
      Symbol(c);
      return;
    }
    std::string word;
    while (FPos < FIn.size() && std::isalpha(static_cast<unsigned char>(FIn[FPos])) && word.size() < 32)
      word += FIn[FPos++];
    bool hasParam = false;
    long param = 0;
    bool negative = false;
    if (FPos < FIn.size() && FIn[FPos] == '-') {
      negative = true;
      ++FPos;
    }
    int digits = 0;
    while (FPos < FIn.size() && std::isdigit(static_cast<unsigned char>(FIn[FPos]))) {
      // Digits after the tenth are consumed but not added, so a long run of them cannot grow the
      // value without bound.
      if (digits++ < 10) param = param * 10 + (FIn[FPos] - '0');
      hasParam = true;
      ++FPos;
    }
    if (negative) param = -param;
    // One space ends a control word and belongs to it; a second one is text.
    if (FPos < FIn.size() && FIn[FPos] == ' ') ++FPos;
    if (FStack.empty()) return;
    // The word may change the format, code page or destination, so bytes read before it are
    // decoded first.
    FlushBytes();
    if (word != "u") FSkipChars = 0;
    Word(word, hasParam, param);
  }

  void Symbol(char c) {
    if (FStack.empty()) return;
    switch (c) {
      case '\'': {
        if (FPos + 2 > FIn.size()) {
          FPos = FIn.size();
          return;
        }
        const int hi = Hex(FIn[FPos]), lo = Hex(FIn[FPos + 1]);
        FPos += 2;
        if (hi < 0 || lo < 0) return;
        if (FSkipChars > 0) {
          --FSkipChars;
          return;
        }
        FBytes += char(hi * 16 + lo);
        return;
      }
      case '\\':
      case '{':
      case '}': Char(static_cast<unsigned char>(c)); return;
      case '~': Text(u8"\u00A0"); return;
      case '_': Text(u8"\u2011"); return;
      case '*':
        FSkipChars = 0;
        // Groups opened inside copy this destination, so their text is dropped too.
        Top().destination = Destination::Skip;
        return;
      case '\r':
      case '\n':
        // A backslash before a line break means the same as \par.
        FlushBytes();
        EndParagraph(false);
        return;
      default: return;  // \- (optional hyphen), \| and the like
    }
  }

  void Word(const std::string& w, bool hasParam, long param) {
    Group& g = Top();
    TRtfCharFormat& f = g.format;
    // "\b" and "\b1" switch on, "\b0" switches off.
    const bool on = !hasParam || param != 0;
    if (w == "u") {
      UnicodeChar(param);
      FSkipChars = g.uc;
    } else if (w == "uc") {
      g.uc = int(std::clamp(param, 0L, 10L));
    } else if (w == "par") {
      EndParagraph(false);
    } else if (w == "row" || w == "nestrow") {
      EndParagraph(true);
    } else if (const char* symbol = SymbolText(w)) {
      Text(symbol);
    } else if (w == "b") {
      f.Bold = on;
    } else if (w == "i") {
      f.Italic = on;
    } else if (w == "ul") {
      f.Underline = on;
    } else if (w == "ulnone") {
      f.Underline = false;
    } else if (w == "strike") {
      f.StrikeOut = on;
    } else if (w == "plain") {
      f = TRtfCharFormat();
      f.Font = FontName(FDefaultFont);
    } else if (w == "fs") {
      if (hasParam) f.HalfPoints = int(std::clamp(param, 2L, 3276L));
    } else if (w == "f") {
      if (g.destination == Destination::FontTable) {
        // A new \f also ends the entry before it, in case that one had no semicolon.
        CommitFont();
        FFontIndex = int(param);
      } else {
        f.Font = FontName(int(param));
      }
    } else if (w == "cf") {
      const size_t i = size_t(std::max(0L, param));
      // Entry 0 and numbers past the table's end give no colour, so FColors is never read out of
      // range.
      f.HasColor = param > 0 && i < FColors.size() && FColors[i].set;
      if (f.HasColor) {
        f.Red = FColors[i].r;
        f.Green = FColors[i].g;
        f.Blue = FColors[i].b;
      }
    } else if (w == "red" || w == "green" || w == "blue") {
      const uint8_t v = uint8_t(std::clamp(param, 0L, 255L));
      FColor.set = true;
      (w == "red" ? FColor.r : w == "green" ? FColor.g : FColor.b) = v;
    } else if (w == "ansicpg") {
      if (param > 0) FCodePage = int(param);
    } else if (w == "deff") {
      FDefaultFont = int(param);
    } else if (w == "fonttbl") {
      g.destination = Destination::FontTable;
    } else if (w == "colortbl") {
      g.destination = Destination::ColorTable;
    } else if (w == "bin") {
      // Binary data: never read as RTF.
      FPos += std::min(size_t(std::max(0L, param)), FIn.size() - FPos);
    } else {
      for (const char* d : SkippedDestinations)
        if (w == d) g.destination = Destination::Skip;
    }
  }

  void UnicodeChar(long value) {
    const char32_t unit = char32_t(value < 0 ? value + 65536 : value) & 0xFFFF;
    if (unit >= 0xD800 && unit < 0xDC00) {
      FHighSurrogate = unit;
      return;
    }
    char32_t cp = unit;
    if (unit >= 0xDC00 && unit < 0xE000) {
      if (!FHighSurrogate) return;
      cp = 0x10000 + ((FHighSurrogate - 0xD800) << 10) + (unit - 0xDC00);
    }
    FHighSurrogate = 0;
    if (cp < 0x20 && cp != '\t') return;
    std::string s;
    appendUtf8(s, cp);
    Text(s);
  }

  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Bytes of the document's code page, decoded.
  void FlushBytes() {
    if (FBytes.empty()) return;
    std::string text;
    if (FCodePage == 65001) {
      text = QString::fromUtf8(FBytes.data(), qsizetype(FBytes.size())).toStdString();
    } else if (FCodePage != 1252) {
      QStringDecoder decoder(("windows-" + std::to_string(FCodePage)).c_str());
      // Converters list some code pages under "cp" names only, so that spelling is tried second.
      if (!decoder.isValid()) decoder = QStringDecoder(("cp" + std::to_string(FCodePage)).c_str());
      if (decoder.isValid()) text = QString(decoder(QByteArrayView(FBytes.data(), qsizetype(FBytes.size())))).toStdString();
    }
    // Reached with empty text for code page 1252 itself, for one without a decoder and when
    // decoding gave nothing; each byte is then one character.
    if (text.empty())
      for (char b : FBytes) appendUtf8(text, windows1252CodePoint(static_cast<unsigned char>(b)));
    FBytes.clear();
    Text(text);
  }

  // Decoded text for the current destination.
  void Text(const std::string& s) {
    switch (Top().destination) {
      case Destination::Text: Emit(s); break;
      case Destination::FontTable: FFontName += s; break;
      default: break;
    }
  }

  void Emit(const std::string& s) {
    if (Top().destination != Destination::Text || s.empty()) return;
    const TRtfCharFormat& f = Top().format;
    // A run grows as long as the format is equal, so formatting words that change nothing do not
    // split it.
    if (FParagraph.Runs.empty() || FParagraph.Runs.back().Format != f) FParagraph.Runs.push_back(TRtfRun{"", f});
    FParagraph.Runs.back().Text += s;
  }

  void EndParagraph(bool row) {
    if (row && !FParagraph.Runs.empty()) {
      // A row's last cell ends in no separator.
      std::string& last = FParagraph.Runs.back().Text;
      // Each \cell adds a tab, so a row "a\tb\t" becomes "a\tb". Only one tab goes, which keeps an
      // empty last cell visible.
      if (!last.empty() && last.back() == '\t') last.pop_back();
      if (last.empty()) FParagraph.Runs.pop_back();
    }
    // Pushed even without runs, so blank lines survive.
    FDocument.Paragraphs.push_back(std::move(FParagraph));
    FParagraph = TRtfParagraph();
  }

  void CommitFont() {
    if (FFontIndex >= 0) {
      std::string name = FFontName;
      while (!name.empty() && name.back() == ' ') name.pop_back();
      while (!name.empty() && name.front() == ' ') name.erase(0, 1);
      if (!name.empty()) FFonts[FFontIndex] = name;
    }
    // With the index back at -1 a repeated commit does nothing, which lets semicolon, \f and group
    // end all call this.
    FFontIndex = -1;
    FFontName.clear();
  }

  void CommitColor() {
    // The position in the vector is the number \cf uses, so entries without components must be
    // pushed as well.
    FColors.push_back(FColor);
    FColor = Color();
  }

  std::string FontName(int index) const {
    auto it = FFonts.find(index);
    return it == FFonts.end() ? std::string() : it->second;
  }

  // Only a reference: the bytes must outlive the Reader, as they do within ReadRtf.
  const std::string& FIn;
  size_t FPos = 0;
  bool FStopped = false;
  std::vector<Group> FStack;
  TRtfDocument FDocument;
  TRtfParagraph FParagraph;
  std::string FBytes;
  // 0 when no high half is waiting.
  char32_t FHighSurrogate = 0;
  int FSkipChars = 0;
  int FCodePage = 1252;
  int FDefaultFont = 0;
  std::map<int, std::string> FFonts;
  int FFontIndex = -1;
  std::string FFontName;
  std::vector<Color> FColors;
  Color FColor;
};

}  // namespace

std::string TRtfParagraph::Text() const {
  std::string s;
  for (const TRtfRun& r : Runs) s += r.Text;
  return s;
}

bool IsRtf(const std::string& Bytes) { return Bytes.compare(0, 5, "{\\rtf") == 0; }

TRtfDocument ReadRtf(const std::string& Bytes) {
  if (!IsRtf(Bytes)) return TRtfDocument();
  return Reader(Bytes).Read();
}
