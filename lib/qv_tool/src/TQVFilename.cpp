/*
 * Splits and joins file names kept in one text form. Construction from text converts the
 * separators and drops a trailing one; the join operators build a raw string and pass it through
 * that constructor, so joined names obey the same rules.
 */
#include "TQVFilename.h"
#include "QVPathSeparators.h"

TQVFilename::TQVFilename() = default;

TQVFilename::TQVFilename(const char* name) : TQVFilename(std::string(name ? name : "")) {}

TQVFilename::TQVFilename(const std::string& name) : TQVString(name.c_str()) {
  toForwardSlashes(*this);
  removeTrailingBackslash();
}

TQVFilename::~TQVFilename() = default;

void TQVFilename::removeTrailingBackslash() {
  if (!empty() && isQVPathSeparator(back())) pop_back();
}

TQVString TQVFilename::getFileName() const {
  const size_type sep = find_last_of(QV_PATH_SEPARATORS);
  if (sep != npos) return TQVString(substr(sep + 1));
  if (hasQVDrivePrefix(*this)) return TQVString(substr(2));
  return *this;
}

TQVPath TQVFilename::getPath() const {
  const size_type sep = find_last_of(QV_PATH_SEPARATORS);
  if (sep != npos) return TQVPath(substr(0, sep).c_str());
  if (hasQVDrivePrefix(*this)) return TQVPath(substr(0, 2).c_str());
  return TQVPath("");
}

TQVFilename& TQVFilename::operator+=(const TQVString& name) { return *this = *this + name; }

TQVFilename TQVFilename::operator+(const std::string& name) const {
  std::string joined = *this;
  joined += '/';
  joined += name;
  // Joining an empty name to "dir" makes "dir/", and the constructor takes the slash off again.
  return TQVFilename(joined);
}

TQVFilename TQVFilename::operator+(const TQVString& name) const {
  // The cast selects the std::string overload; without it this operator would call itself forever.
  return *this + static_cast<const std::string&>(name);
}

TQVFilename TQVFilename::operator+(std::string&& name) const {
  return *this + static_cast<const std::string&>(name);
}

TQVFilename TQVFilename::operator+(const char* name) const {
  return *this + std::string(name ? name : "");
}
