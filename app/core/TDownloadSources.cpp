#include "TDownloadSources.h"

#include "QVFileWriter.h"

#include <sys/stat.h>

#include <cctype>

const char* const TDownloadSources::RecordName = ".xlumo-sources";

namespace {

// A record larger than this is not ours.
constexpr off_t kMaxRecordBytes = off_t(256) << 20;

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string TDownloadSources::UrlKey(const std::string& Url) {
  const size_t colon = Url.find("://");
  if (colon == std::string::npos) return std::string();
  const std::string scheme = lower(Url.substr(0, colon));
  if (scheme != "http" && scheme != "https") return std::string();
  const size_t start = colon + 3;
  size_t end = Url.find_first_of("/?#", start);
  if (end == std::string::npos) end = Url.size();
  std::string host = Url.substr(start, end - start);
  const size_t at = host.rfind('@');
  if (at != std::string::npos) host.erase(0, at + 1);
  std::string rest = Url.substr(end);
  const size_t fragment = rest.find('#');
  if (fragment != std::string::npos) rest.erase(fragment);
  if (host.empty()) return std::string();
  std::string key = scheme + "://" + lower(host) + rest;
  for (char c : key)
    if (c == '\t' || c == '\r' || c == '\n') return std::string();
  return key;
}

void TDownloadSources::Add(const std::string& Url, const std::string& Name) {
  const std::string key = UrlKey(Url);
  if (key.empty() || Name.find_first_of("\t\r\n") != std::string::npos) return;
  FNames[key] = Name;
  FText += key + "\t" + Name + "\n";
}

bool TDownloadSources::Load(const std::string& Folder) {
  FNames.clear();
  FText.clear();
  const std::string path = Folder + "/" + RecordName;
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxRecordBytes) return false;
  std::string bytes;
  if (!QVFileWriter::readBytes(path, bytes, true)) return false;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(start, end - start);
    start = end + 1;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0 || tab + 1 == line.size()) continue;
    FNames[line.substr(0, tab)] = line.substr(tab + 1);
  }
  FText = bytes;
  return true;
}

bool TDownloadSources::Save(const std::string& Folder) const {
  QVReplaceOptions options;
  options.privateMode = true;
  return QVFileWriter::writeBytes(Folder + "/" + RecordName, FText, options);
}
