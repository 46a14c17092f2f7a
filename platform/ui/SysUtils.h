#pragma once
// The form class library's exceptions, text and number helpers and file helpers.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// The class library's exception: what() is the message.
class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& Msg) : std::runtime_error(Msg) {}
  std::string Message() const { return what(); }
};
// A conversion of text to a number failed.
class EConvertError : public Exception {
public:
  using Exception::Exception;
};
// A file could not be opened, created or written.
class EFOpenError : public Exception {
public:
  using Exception::Exception;
};
class EFCreateError : public Exception {
public:
  using Exception::Exception;
};
// An INI file could not be written.
class EIniFileException : public Exception {
public:
  using Exception::Exception;
};
// The silent exception: ends an action without a message.
class EAbort : public Exception {
public:
  using Exception::Exception;
};
[[noreturn]] void Abort();

// The separators of numbers shown to the user. Application->Initialize fills them from
// the system locale; until then (and in tests) they are "." and ",".
struct TFormatSettings {
  std::string DecimalSeparator = ".";
  std::string ThousandSeparator = ",";
  // The separators of a locale by name ("de_DE"); the C locale's for an unknown name.
  static TFormatSettings FromLocale(const std::string& LocaleName);
  // The separators of the user's system locale, read through Qt.
  static TFormatSettings System();
};
extern TFormatSettings FormatSettings;

// Formats with a pattern of '0' (digit), '#' (optional digit), '.' (decimal point) and
// ',' (thousands grouping), quoted or other literal text, and up to three sections
// "positive;negative;zero". Rounds half away from zero; uses FormatSettings.
std::string FormatFloat(const std::string& Format, double Value);
std::string FormatFloat(const std::string& Format, double Value, const TFormatSettings& Settings);
// The shortest general form with up to 15 significant digits ("0.1", "200", "1E20").
std::string FloatToStr(double Value);
std::string FloatToStr(double Value, const TFormatSettings& Settings);
// Reads a number written with the user's decimal separator (no grouping); blanks at
// both ends are ignored. Throws EConvertError for anything else.
double StrToFloat(const std::string& S);
double StrToFloat(const std::string& S, const TFormatSettings& Settings);
double StrToFloatDef(const std::string& S, double Default);

// Formats integer arguments: "%" [index ":"] ["-"] [width] ["." precision] and one of
// d (decimal), u (unsigned 32-bit decimal), x or X (upper-case hexadecimal), or "%%"
// for one percent sign. An index picks the argument, the next conversion takes the
// one after it; "-" pads on the right; the precision is the minimum number of digits.
// Throws EConvertError when the pattern does not fit its arguments (an unknown
// conversion such as %s, a missing argument, a "%" at the end).
std::string Format(const std::string& Pattern, const std::vector<int32_t>& Args);

std::string IntToStr(int64_t Value);
std::string IntToHex(uint64_t Value, int Digits);
// A 32-bit integer in decimal, or hexadecimal after "$" or "0x", with an optional sign
// and leading blanks. Throws EConvertError for anything else or out of range.
int StrToInt(const std::string& S);
int StrToIntDef(const std::string& S, int Default);
bool TryStrToInt(const std::string& S, int& Value);

std::string Trim(const std::string& S);
std::string TrimLeft(const std::string& S);
std::string TrimRight(const std::string& S);
// ASCII case mapping and comparison without regard to case (0 when equal).
std::string UpperCase(const std::string& S);
std::string LowerCase(const std::string& S);
int CompareText(const std::string& S1, const std::string& S2);
bool SameText(const std::string& S1, const std::string& S2);
// Comparison without regard to case for any letter (umlauts included); the order
// follows the user's locale.
int AnsiCompareText(const std::string& S1, const std::string& S2);
bool AnsiSameText(const std::string& S1, const std::string& S2);
// Small letters for any letter, umlauts included.
std::string AnsiLowerCase(const std::string& S);

// Text bytes from outside: valid UTF-8 is kept, anything else is read as Windows-1252.
std::string TextToUtf8(const std::string& Bytes);

// Files. Paths use '/'; the name helpers also split at '\'.
bool FileExists(const std::string& FileName);
bool DirectoryExists(const std::string& Directory);
// Creates the folder with every missing parent; true when it exists afterwards.
bool ForceDirectories(const std::string& Dir);
bool CreateDir(const std::string& Dir);
bool DeleteFile(const std::string& FileName);
bool RemoveDir(const std::string& Dir);
bool RenameFile(const std::string& OldName, const std::string& NewName);
// Copies through a temporary file beside the target and a rename. With
// FailIfExists an existing target is left alone and the call fails.
bool CopyFile(const std::string& ExistingFileName, const std::string& NewFileName, bool FailIfExists);
int64_t FileSize(const std::string& FileName);

std::string ExtractFilePath(const std::string& FileName);   // with the trailing separator
std::string ExtractFileDir(const std::string& FileName);    // without it
std::string ExtractFileName(const std::string& FileName);
std::string ExtractFileExt(const std::string& FileName);    // with the dot
std::string ChangeFileExt(const std::string& FileName, const std::string& Extension);
std::string IncludeTrailingPathDelimiter(const std::string& S);
std::string ExcludeTrailingPathDelimiter(const std::string& S);
std::string GetCurrentDir();

// File attributes as Windows reports them: a file without owner write permission is
// read-only, a name beginning with '.' hidden, a folder a directory.
enum : int {
  faReadOnly = 0x01,
  faHidden = 0x02,
  faSysFile = 0x04,
  faVolumeID = 0x08,
  faDirectory = 0x10,
  faArchive = 0x20,
  faNormal = 0x80,
  faAnyFile = 0x3F,
};
// -1 when the file does not exist.
int FileGetAttr(const std::string& FileName);
// Sets the read-only state (the other attributes have no Linux meaning); clearing it
// gives the owner write permission. 0 on success, else the error number.
int FileSetAttr(const std::string& FileName, int Attr);

struct TSearchRec {
  std::string Name;
  int Attr = 0;
  int64_t Size = 0;
  int64_t Time = 0;  // modification time, seconds since 1970
  int ExcludeAttr = 0;
  void* FindHandle = nullptr;
};
// Folder search with a Windows mask in the last part of Path ("folder/*.*"): '*' and
// '?' match without regard to case, "*.*" matches every name, and "." and ".." come
// as folders. Normal files always match; folders, hidden and system entries only when
// Attr includes their attribute. 0 on success, else an error code; FindClose ends it.
int FindFirst(const std::string& Path, int Attr, TSearchRec& F);
int FindNext(TSearchRec& F);
void FindClose(TSearchRec& F);
// Whether a name matches a Windows mask.
bool MatchesMask(const std::string& Name, const std::string& Mask);
