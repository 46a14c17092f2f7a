#include "QVEntryFile.h"
#include "QVContentXML.h"
#include "QVTagAddress.h"
#include "TQVFilename.h"
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

namespace {

std::string timeText(const struct timespec& time) {
  char nanoseconds[16];
  std::snprintf(nanoseconds, sizeof nanoseconds, "%09ld", static_cast<long>(time.tv_nsec));
  return std::to_string(static_cast<long long>(time.tv_sec)) + "." + nanoseconds;
}

// The regular file's stamp as an entry keeps it: size, modification time, change time
// and inode number; false when there is no regular file at the path.
bool stampOf(const TQVString& path, TQVString& size, TQVString& modified, TQVString& changed, TQVString& inode) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  size = TQVString(std::to_string(static_cast<unsigned long long>(info.st_size)));
  modified = TQVString(timeText(info.st_mtim));
  changed = TQVString(timeText(info.st_ctim));
  inode = TQVString(std::to_string(static_cast<unsigned long long>(info.st_ino)));
  return true;
}

// A time in whole seconds (a file system that keeps no finer one: a disc, a FAT stick) of
// the second of a finer time kept.
bool sameSecond(const std::string& now, const std::string& kept) {
  const size_t dot = now.find('.'), keptDot = kept.find('.');
  return dot != std::string::npos && dot == keptDot && now.compare(0, dot, kept, 0, keptDot) == 0 &&
         now.find_first_not_of('0', dot + 1) == std::string::npos;
}

// A copy or a replacement keeps size and modification time, never the change time and
// inode number: on a file system that keeps these. A read-only medium was made after its
// index (its files hold their own change times and numbers, and none can be replaced
// there); FAT and exFAT number a file anew at every mount and keep its creation time as
// change time; a FUSE file system numbers as its program likes.
bool keepsNodes(const TQVString& path) {
  struct statvfs volume {};
  if (statvfs(path.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY)) return false;
  struct statfs system {};
  if (statfs(path.c_str(), &system) != 0) return false;
  constexpr long kMsdos = 0x4d44, kExfat = 0x2011BAB0, kFuse = 0x65735546;
  const long type = static_cast<long>(system.f_type);
  return type != kMsdos && type != kExfat && type != kFuse;
}

// The name's bytes as hexadecimal digits, and back; empty when the text is none.
std::string hexOf(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 0xF];
  }
  return hex;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string bytesOf(const std::string& hex) {
  if (hex.size() % 2 != 0) return std::string();
  std::string bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = hexDigit(hex[i]), low = hexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return std::string();
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

const char* const kFields[] = {"file/size", "file/modified", "file/changed", "file/inode"};
const char* const kName = "file/name";

}  // namespace

QVEntryFile::QVEntryFile() = default;

QVEntryFile::QVEntryFile(const TQVString& path) : m_strName(TQVFilename(path).getFileName()) {
  stampOf(path, m_strSize, m_strModified, m_strChanged, m_strInode);
}

void QVEntryFile::writeToDataset(IQVDataset* dataset, const QVTagAddress& entry) const {
  const TQVString* values[] = {&m_strSize, &m_strModified, &m_strChanged, &m_strInode};
  for (size_t k = 0; k < 4; ++k) writeTextValue(dataset, entry + QVTagAddress(kFields[k], 0), *values[k]);
  if (readBackText(m_strName) != m_strName)
    writeTextValue(dataset, entry + QVTagAddress(kName, 0), TQVString(hexOf(m_strName)));
}

void QVEntryFile::readFromDataset(IQVDataset* dataset, const QVTagAddress& entry, const TQVString& shownName) {
  TQVString* values[] = {&m_strSize, &m_strModified, &m_strChanged, &m_strInode};
  for (size_t k = 0; k < 4; ++k) readTextValue(dataset, entry + QVTagAddress(kFields[k], 0), *values[k]);
  m_strName = shownName;
  TQVString hex;
  // Kept only where the text cannot hold the name: it reads back as the text does.
  if (readTextValue(dataset, entry + QVTagAddress(kName, 0), hex)) {
    const std::string bytes = bytesOf(hex);
    if (!bytes.empty() && readBackText(TQVString(bytes)) == shownName) m_strName = TQVString(bytes);
  }
}

QVEntryFile::State QVEntryFile::stateOf(const TQVString& path) const {
  if (!isStamped()) return State::Unstamped;
  TQVString size, modified, changed, inode;
  if (!stampOf(path, size, modified, changed, inode)) return State::Gone;
  if (size != m_strSize) return State::Changed;
  // A time in whole seconds against a finer one kept fits the same second (copied to a
  // file system of whole seconds since); change time and number are checked all the same
  // where the file system keeps them: a file rewritten in place may have its time set back.
  if (modified != m_strModified && !sameSecond(modified, m_strModified)) return State::Changed;
  // An entry of the earlier form keeps neither change time nor number: it is checked as
  // it was, by size and modification time, and wants them where they would count.
  if (m_strChanged.empty() || m_strInode.empty()) return keepsNodes(path) ? State::Dated : State::Fits;
  if (inode == m_strInode && changed == m_strChanged) return State::Fits;
  // A copy may have been put in its place, unless the file system cannot tell.
  return keepsNodes(path) ? State::Changed : State::Fits;
}
