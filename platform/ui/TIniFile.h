#pragma once
// An INI file with the semantics of the Windows profile functions: sections and keys
// matched without regard to case, the first match wins, values trimmed (and one pair
// of enclosing quotes removed). A file is parsed once and its parse kept, for every
// TIniFile of that path, until the file changes on disk (size, times or inode) or is
// written; a file stamped less than 2 s before a read is read again by the next one,
// as a coarse time stamp could hide a change within its tick. Every write rewrites the whole file at once (temporary file and rename), in
// UTF-8. A file written on Windows (Windows-1252) reads correctly and is converted by
// its first write.
#include "TObject.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class TStrings;

class TIniFile : public TObject {
public:
  explicit TIniFile(const std::string& FileName);
  ~TIniFile() override;
  const std::string& FileName() const { return FFileName; }

  // A missing file, section or key gives the default.
  std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) const;
  // Decimal, or hexadecimal after "0x" or "$"; anything else gives the default.
  int ReadInteger(const std::string& Section, const std::string& Ident, int Default) const;
  // True for a non-zero integer.
  bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) const;
  // Accepts '.' or ',' as the decimal separator.
  double ReadFloat(const std::string& Section, const std::string& Ident, double Default) const;
  // A value as ReadFloat converts it, for values taken from ReadSectionValues.
  static double ValueToFloat(const std::string& Value, double Default);

  // Throw EIniFileException when the file cannot be written. Line breaks in names
  // and values are written as blanks, so a value never adds lines to the file.
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
  void WriteInteger(const std::string& Section, const std::string& Ident, int Value);
  void WriteBool(const std::string& Section, const std::string& Ident, bool Value);
  // The shortest general form, up to 15 significant digits, with the user's separator.
  void WriteFloat(const std::string& Section, const std::string& Ident, double Value);
  // Writes the "key", "value" pairs into the section in their order, as WriteString
  // would one by one, in a single rewrite of the file: all of them or none.
  void WriteValues(const std::string& Section, const std::vector<std::pair<std::string, std::string>>& Values);

  // Section names, and the key names of a section, in file order (cleared first).
  void ReadSections(TStrings* Strings) const;
  void ReadSection(const std::string& Section, TStrings* Strings) const;
  // The "key=value" lines of a section.
  void ReadSectionValues(const std::string& Section, TStrings* Strings) const;
  bool SectionExists(const std::string& Section) const;
  bool ValueExists(const std::string& Section, const std::string& Ident) const;
  // Removes every section of that name.
  void EraseSection(const std::string& Section);
  void DeleteKey(const std::string& Section, const std::string& Ident);
  // An update block: from BeginUpdate to the matching EndUpdate, reads see one state of
  // the file (as it was at BeginUpdate) with the block's writes, and the writes wait;
  // EndUpdate makes them on the file as it is then, in one rewrite, so that a reader
  // sees all of them or none. It throws as a write does. Blocks nest; what a block
  // left open at the destruction holds is not written.
  void BeginUpdate();
  void EndUpdate();
  // Writes outside a block are immediate; nothing is pending.
  void UpdateFile() {}

private:
  struct TPending;
  std::unique_ptr<TPending> FPending;
  std::string FFileName;
  // Reads the state that reads see; makes a change (false: nothing changed) now, or
  // at the end of the block.
  template <class Read>
  auto read(Read ReadIt) const;
  template <class Change>
  void change(Change ChangeIt);
};
