#pragma once
#include "TQVPath.h"
#include "TQVString.h"

// A file name that never ends with a separator; '\' is written as '/'.
class TQVFilename : public TQVString {
public:
  TQVFilename();
  TQVFilename(const char* name);
  // Copies up to the first zero byte.
  TQVFilename(const std::string& name);
  ~TQVFilename() override;

  // Removes one trailing separator, if any.
  void removeTrailingBackslash();
  // The part after the last separator; without one, the part after a drive "X:".
  TQVString getFileName() const;
  // The folder before the last separator; without one, the drive "X:" or the empty path.
  TQVPath getPath() const;

  // The name, '/', then name; one trailing separator removed. Members, so that
  // no other string converts to a TQVFilename to take part; one overload per
  // string kind, so that none is ambiguous with the string operators.
  TQVFilename operator+(const TQVString& name) const;
  TQVFilename operator+(const std::string& name) const;
  TQVFilename operator+(std::string&& name) const;
  TQVFilename operator+(const char* name) const;
  TQVFilename& operator+=(const TQVString& name);
};
