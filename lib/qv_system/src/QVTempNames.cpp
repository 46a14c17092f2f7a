/*
 * Makes the names of temporary files and recognises them again. The create functions build a path,
 * open it exclusively and hand back the descriptor with the path, while the is... functions test a
 * bare name against the same marks and lengths. Both sides share the constants below, so a changed
 * mark or digit count must still fit what the creators write.
 */
#include "QVTempNames.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>

const char* const QVTempNames::ListPrefix = "xlumo-list-";
const char* const QVTempNames::AnswerPrefix = "xlumo-answer-";
const char* const QVTempNames::NoticePrefix = "xlumo-notice-";
const char* const QVTempNames::SignaturePrefix = "xlumo-signature-";

namespace {

const char kPartStart[] = ".xlumo-";
const char kPartEnd[] = ".part";
const char kWriterMark[] = ".tmp";
const char kLockStart[] = ".xlumo-lock-";
constexpr size_t kFresh = 6;        // the characters that mkstemp fills in
constexpr size_t kWriterDigits = 12;

// Six characters of mkstemp's alphabet.
bool isFreshSuffix(const std::string& text, size_t at) {
  if (text.size() < at + kFresh) return false;
  for (size_t i = at; i < at + kFresh; ++i) {
    const char c = text[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Keeps the slash: "/data/a.dcm" gives "/data/", and "a.dcm" gives an empty text, which leaves the
// new file in the current folder.
std::string folderPart(const std::string& target) {
  const size_t slash = target.rfind('/');
  return slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
}

}  // namespace

int QVTempNames::createPart(const std::string& Target, std::string& Path) {
  Path = folderPart(Target) + kPartStart + "XXXXXX" + kPartEnd;
  // The length of ".part" tells mkostemps how many trailing characters to leave alone; it replaces
  // the six X before them directly in Path.
  return mkostemps(&Path[0], static_cast<int>(std::strlen(kPartEnd)), O_CLOEXEC);
}

int QVTempNames::createWriterTemp(const std::string& Target, unsigned Mode, std::string& Path) {
  // One generator per thread, so concurrent writers need no lock.
  static thread_local std::mt19937_64 random(std::random_device{}());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[24];
    // The mask keeps 48 bits, which is exactly 12 hex digits once padded: 0x1f becomes
    // ".tmp00000000001f". With the terminator that takes 17 of the 24 bytes.
    std::snprintf(suffix, sizeof suffix, "%s%012llx", kWriterMark,
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    Path = Target + suffix;
    const int fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, Mode & 0777);
    // Only a name already taken is worth another draw; any other error returns at once with its
    // errno.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

int QVTempNames::createFresh(const std::string& Folder, const std::string& Prefix, std::string& Path) {
  // Drops trailing slashes but keeps a lone "/", so the root folder survives.
  std::string folder = Folder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  Path = folder + "/" + Prefix + "XXXXXX";
  return mkostemp(&Path[0], O_CLOEXEC);
}

std::string QVTempNames::lockName(const std::string& Of) { return kLockStart + Of; }

bool QVTempNames::isLockName(const std::string& Name, std::string* Of) {
  const size_t start = std::strlen(kLockStart);
  // At least one character must follow the mark, so the bare mark is no lock name.
  if (Name.size() <= start || Name.compare(0, start, kLockStart) != 0 || Name.find('/') != std::string::npos)
    return false;
  if (Of) *Of = Name.substr(start);
  return true;
}

bool QVTempNames::isPartName(const std::string& Name) {
  const size_t start = std::strlen(kPartStart), end = std::strlen(kPartEnd);
  // The exact length, 7 + 6 + 5 = 18, is tested first and keeps the later offsets in range. A lock
  // name cannot pass, since the dash after "lock" is no suffix character.
  return Name.size() == start + kFresh + end && Name.compare(0, start, kPartStart) == 0 &&
         Name.compare(start + kFresh, end, kPartEnd) == 0 && isFreshSuffix(Name, start);
}

bool QVTempNames::isWriterTempName(const std::string& Name, std::string* Written) {
  const size_t mark = std::strlen(kWriterMark);
  if (Name.size() <= mark + kWriterDigits) return false;
  // The mark is located from the end: "dirs.txt.tmp00000000001f" has 24 characters, so at is 24 -
  // 12 - 4 = 8 and Written becomes "dirs.txt".
  const size_t at = Name.size() - kWriterDigits - mark;
  if (Name.compare(at, mark, kWriterMark) != 0) return false;
  for (size_t i = at + mark; i < Name.size(); ++i)
    if (!isHexDigit(Name[i])) return false;
  if (Written) *Written = Name.substr(0, at);
  return true;
}

bool QVTempNames::isFreshName(const std::string& Name) {
  for (const char* prefix : {ListPrefix, AnswerPrefix, NoticePrefix, SignaturePrefix}) {
    const size_t length = std::strlen(prefix);
    // None of the prefixes begins another, so the first match can decide the result.
    if (Name.size() == length + kFresh && Name.compare(0, length, prefix) == 0) return isFreshSuffix(Name, length);
  }
  return false;
}

bool QVTempNames::isTempName(const std::string& Name) {
  return isPartName(Name) || isWriterTempName(Name) || isFreshName(Name) || isLockName(Name);
}
