/*
 * Keeps version texts in an array indexed by the enum and maps each index to its key name. Values
 * outside the enum are turned away before they reach an array.
 */
#include "QVAppVersion.h"

namespace {

bool isKnown(QVAppVersion::EQVAppVersionInfo info) {
  return info >= QVAppVersion::Comments && info < QVAppVersion::InfoCount;
}

}  // namespace

QVAppVersion::QVAppVersion() = default;

QVAppVersion::QVAppVersion(const TQVString& fileName) : m_fileName(fileName) {}

void QVAppVersion::setInfo(EQVAppVersionInfo info, const TQVString& text) {
  if (isKnown(info)) m_info[info] = text;
}

// The pointer leads into this object and is valid no longer than it; a text never set gives a
// default string, not null.
const TQVString* QVAppVersion::getInfo(EQVAppVersionInfo info) const {
  return isKnown(info) ? &m_info[info] : nullptr;
}

TQVString getVersionInfoKeyName(QVAppVersion::EQVAppVersionInfo info) {
  // Same order as the enum: FileVersion is 3 and picks the fourth entry.
  static const char* const keys[QVAppVersion::InfoCount] = {
      "Comments",       "CompanyName",      "FileDescription", "FileVersion",
      "InternalName",   "LegalCopyright",   "LegalTrademarks", "OriginalFilename",
      "ProductName",    "ProductVersion",   "PrivateBuild",    "SpecialBuild"};
  if (info < QVAppVersion::Comments || info >= QVAppVersion::InfoCount) return TQVString("Unknown");
  return TQVString(keys[info]);
}
