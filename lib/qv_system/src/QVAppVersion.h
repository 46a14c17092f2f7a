#pragma once
#include "TQVString.h"

// The texts of a program file's version record.
class QVAppVersion {
public:
  enum EQVAppVersionInfo : int {
    Comments = 0,
    CompanyName,
    FileDescription,
    FileVersion,
    InternalName,
    LegalCopyright,
    LegalTrademarks,
    OriginalFilename,
    ProductName,
    ProductVersion,
    PrivateBuild,
    SpecialBuild,
    InfoCount
  };

  QVAppVersion();
  explicit QVAppVersion(const TQVString& fileName);

  const TQVString& getFileName() const { return m_fileName; }
  // A value outside 0 to 11 changes nothing.
  void setInfo(EQVAppVersionInfo info, const TQVString& text);
  // Null for a value outside 0 to 11.
  const TQVString* getInfo(EQVAppVersionInfo info) const;

private:
  TQVString m_fileName;
  TQVString m_info[InfoCount];
};

// The key of a value ("FileVersion", ...); "Unknown" for any other value.
TQVString getVersionInfoKeyName(QVAppVersion::EQVAppVersionInfo info);
