#pragma once
// A BDT report file in memory: lines of a three-digit length, a four-digit field id and
// the content. The parser answers the joined content of every line of one field. A file
// is text of code page 1252 or 850, or UTF-8 where it is valid UTF-8 with bytes beyond
// ASCII.
#include <string>
#include <string_view>

class TBDTParser {
public:
  // Reads the file at once; a failed load leaves the parser without a block.
  explicit TBDTParser(const std::string& Path);
  ~TBDTParser();
  TBDTParser(const TBDTParser&) = delete;
  TBDTParser& operator=(const TBDTParser&) = delete;

  // 1 on success; -1 when the file cannot be opened or read (also for anything but a
  // regular file), -2 when there is no memory for it. A failed load keeps no block.
  int LoadFile(const std::string& Path);
  // The contents of every line of the field joined as UTF-8, and the number of lines
  // that matched. Mode 1 ends a paragraph (a line whose length field is below 78) with
  // "<br>", mode 2 (and any other but 0) with two line feeds. Returns the text's length
  // in bytes, or -1 without touching Text and Count when there is no block.
  int GetField(int Id, std::string& Text, int Mode, int& Count) const;
  // 1 when the line carries the id (Content set to its converted content), else 0.
  int MatchLine(int Id, std::string_view Line, std::string& Content, int Mode) const;
  // The contents of every line of the field joined as UTF-8, with the umlauts and sharp s
  // of both code pages kept as letters (as names are compared); empty without a block.
  std::string GetText(int Id) const;
  // A date written DDMMYYYY or DD.MM.YYYY (blanks around it allowed), as the eight
  // digits DDMMYYYY; empty for any other text.
  static std::string DateDigits(const std::string& Text);
  // Field 8000 is present.
  bool IsValid() const;
  // The umlauts and sharp s of code pages 1252 and 850, byte by byte: ä, ö, ü, Ä, Ö, Ü
  // become "ae" ... "Ue", both sharp s bytes (0xDF, 0xE1) the byte 0xDF.
  static void ReplaceUmlauts(std::string& Text);

private:
  // Calls Action with every line of the block, each cut at a zero byte in it.
  template <class Visit>
  void ForEachLine(Visit&& Action) const;
  // A line's content as UTF-8; Spelled writes the umlauts out ("ae"), else they stay
  // letters.
  std::string Decode(std::string_view Bytes, bool Spelled) const;

  std::string FBlock;  // the file followed by two zero bytes
  size_t FSize = 0;
  bool FLoaded = false;
  bool FUtf8 = false;  // the file is UTF-8 text
};
