// The version resource of the program file, made from the build's version number.
#include "SysUtils.h"
#include "TApplication.h"
#include "WinApi.h"

#include <cstring>
#include <limits.h>
#include <stdlib.h>
#include <strings.h>

namespace {

// The block that GetFileVersionInfo hands out; VerQueryValue points into it.
struct VersionBlock {
  // VerQueryValue compares these eight bytes first and refuses a block that does not start with
  // them.
  char magic[8];
  WORD translation[2];  // language, code page
  char fileVersion[32];
};

const char kMagic[8] = {'x', 'l', 'u', 'm', 'o', 'v', 'i', 0};
const WORD kLanguage = 0x0407;  // German
const WORD kCodePage = 0x04E4;  // Windows-1252

// Both names go through realpath, so a relative path or a symbolic link to the program file
// matches too. A name that does not resolve counts as another file.
bool isProgramFile(const char* name) {
  if (!name) return false;
  char a[PATH_MAX], b[PATH_MAX];
  if (!realpath(name, a)) return false;
  const std::string exe = Application->ExeName();
  return realpath(exe.c_str(), b) && std::strcmp(a, b) == 0;
}

// Makes lookups independent of case and slash direction: "/VarFileInfo/Translation" becomes
// "\varfileinfo\translation". Null becomes an empty string, which matches no entry.
std::string normalised(const char* subBlock) {
  std::string s = subBlock ? subBlock : "";
  for (char& c : s)
    if (c == '/') c = '\\';
  return LowerCase(s);
}

}  // namespace

std::string ProgramVersion() { return std::string(XLUMO_VERSION) + ".0"; }

DWORD GetFileVersionInfoSize(const char* lptstrFilename, DWORD* lpdwHandle) {
  if (lpdwHandle) *lpdwHandle = 0;
  if (!isProgramFile(lptstrFilename)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  return sizeof(VersionBlock);
}

BOOL GetFileVersionInfo(const char* lptstrFilename, DWORD, DWORD dwLen, void* lpData) {
  if (!lpData || dwLen < sizeof(VersionBlock) || !isProgramFile(lptstrFilename)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  VersionBlock b{};
  std::memcpy(b.magic, kMagic, sizeof kMagic);
  b.translation[0] = kLanguage;
  b.translation[1] = kCodePage;
  // The block starts zeroed and the copy stops one byte before the end of the field, so the text
  // stays terminated even if it is cut to 31 characters.
  std::strncpy(b.fileVersion, ProgramVersion().c_str(), sizeof b.fileVersion - 1);
  std::memcpy(lpData, &b, sizeof b);
  return TRUE;
}

// The pointer handed back lies inside the caller's block: it must not be freed and ends with that
// buffer.
BOOL VerQueryValue(const void* pBlock, const char* lpSubBlock, void** lplpBuffer, UINT* puLen) {
  if (!pBlock || !lplpBuffer || std::memcmp(pBlock, kMagic, sizeof kMagic) != 0) return FALSE;
  auto* b = static_cast<VersionBlock*>(const_cast<void*>(pBlock));
  const std::string sub = normalised(lpSubBlock);
  char stringPrefix[64];
  // %04x writes lower-case digits to match the lowered name, giving "\stringfileinfo\040704e4\".
  std::snprintf(stringPrefix, sizeof stringPrefix, "\\stringfileinfo\\%04x%04x\\", kLanguage, kCodePage);
  if (sub == "\\varfileinfo\\translation") {
    *lplpBuffer = b->translation;
    if (puLen) *puLen = sizeof b->translation;
    return TRUE;
  }
  if (sub == std::string(stringPrefix) + "fileversion" || sub == std::string(stringPrefix) + "productversion") {
    *lplpBuffer = b->fileVersion;
    if (puLen) *puLen = static_cast<UINT>(std::strlen(b->fileVersion) + 1);
    return TRUE;
  }
  return FALSE;
}
