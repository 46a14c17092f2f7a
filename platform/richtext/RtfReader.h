#pragma once
// Reads the RTF of report files: fonts, colours, bold, italic, underline, strikeout,
// paragraphs, line breaks, tabs, \'hh in the document's code page, \u characters, and
// tables as rows whose cells are separated by tabs. Pictures, objects, field
// instructions and every ignorable destination are skipped; a field shows its result
// text. The reader only reads the bytes it is given: it opens nothing a document names.
// A document nested deeper than 100 groups, or one that ends inside a group, gives what
// was read up to there.
#include <cstdint>
#include <string>
#include <vector>

struct TRtfCharFormat {
  std::string Font;      // face name; empty for the view's own
  int HalfPoints = 24;   // \fs
  bool HasColor = false;
  uint8_t Red = 0, Green = 0, Blue = 0;
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
  bool operator==(const TRtfCharFormat& o) const {
    return Font == o.Font && HalfPoints == o.HalfPoints && HasColor == o.HasColor && Red == o.Red &&
           Green == o.Green && Blue == o.Blue && Bold == o.Bold && Italic == o.Italic &&
           Underline == o.Underline && StrikeOut == o.StrikeOut;
  }
  bool operator!=(const TRtfCharFormat& o) const { return !(*this == o); }
};

struct TRtfRun {
  std::string Text;  // UTF-8; U+2028 for a line break within the paragraph
  TRtfCharFormat Format;
};

struct TRtfParagraph {
  std::vector<TRtfRun> Runs;
  std::string Text() const;
};

struct TRtfDocument {
  std::vector<TRtfParagraph> Paragraphs;
};

// Whether the bytes start as an RTF document does ("{\rtf").
bool IsRtf(const std::string& Bytes);
TRtfDocument ReadRtf(const std::string& Bytes);
