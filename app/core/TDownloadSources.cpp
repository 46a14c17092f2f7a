/*
 * Keeps the list of files of a download folder in memory and reads and writes it as a text record
 * of tab-separated lines. URLs are reduced to keys, by which links and entries are compared. Plan
 * adds an entry and returns the index that SetArrived later needs; MarkLeaving and Drop take
 * entries out. Load replaces the whole state by what the record holds and accepts shorter lines
 * with fewer fields, while Save writes the state, the link, the used keys and then the entries.
 * Values with tabs or line ends are refused or blanked, since they would break the line format.
 */
#include "TDownloadSources.h"

#include "QVFileWriter.h"
#include "SysUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <unordered_map>

const char* const TDownloadSources::RecordName = ".xlumo-sources";
const char* const TDownloadSources::CutFault = "ist beschädigt: ihre letzte Zeile ist abgeschnitten";

namespace {

// A record larger than this is not ours.
constexpr uint64_t kMaxRecordBytes = uint64_t(256) << 20;
// Keys made by UrlKey begin with http, so a line starting with '#' cannot be mistaken for an
// entry. Load compares with sizeof minus 1, which leaves out the terminating zero.
constexpr char kStateLine[] = "#state\t";
constexpr char kLinkLine[] = "#link\t";
constexpr char kUsesLine[] = "#uses\t";
constexpr char kLoginMark[] = "login";
constexpr char kLeavingMark[] = "leaving";

// A value that can stand in a field of a line.
bool fits(const std::string& text) { return text.find_first_of("\t\r\n") == std::string::npos; }

// Keeps empty fields, because Load goes by position: a key, a name, "+" and two empty validators
// give five parts. An empty line gives one empty part.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    // Without a further tab the length is larger than what is left, and substr cuts it to the rest
    // of the line.
    parts.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return parts;
    start = tab + 1;
  }
}

const char* stateText(TDownloadSources::TState state) {
  switch (state) {
    case TDownloadSources::TState::Complete: return "complete";
    case TDownloadSources::TState::Incomplete: return "incomplete";
    case TDownloadSources::TState::Cancelled: return "cancelled";
    case TDownloadSources::TState::Running: break;
  }
  return "running";
}

}  // namespace

// Takes the URL apart at the scheme, the host and the first of "/?#", and puts it together again
// without login and fragment. Behind the scheme, U:p@HOST:8080/A?q#top becomes host:8080/A?q: the
// path keeps its capitals, since servers may tell them apart.
std::string TDownloadSources::UrlKey(const std::string& Url) {
  const size_t colon = Url.find("://");
  if (colon == std::string::npos) return std::string();
  const std::string scheme = LowerCase(Url.substr(0, colon));
  if (scheme != "http" && scheme != "https") return std::string();
  const size_t start = colon + 3;
  size_t end = Url.find_first_of("/?#", start);
  if (end == std::string::npos) end = Url.size();
  std::string host = Url.substr(start, end - start);
  // The last '@' counts, so a password that contains one is removed completely and no piece of it
  // reaches the record.
  const size_t at = host.rfind('@');
  if (at != std::string::npos) host.erase(0, at + 1);
  std::string rest = Url.substr(end);
  const size_t fragment = rest.find('#');
  if (fragment != std::string::npos) rest.erase(fragment);
  if (host.empty()) return std::string();
  std::string key = scheme + "://" + LowerCase(host) + rest;
  return fits(key) ? key : std::string();
}

bool TDownloadSources::SameLink(const std::string& A, const std::string& B) {
  if (A == B) return true;
  const std::string key = UrlKey(A);
  // Two texts without a key both give an empty one; without the first check they would pass as the
  // same link.
  return !key.empty() && key == UrlKey(B);
}

int TDownloadSources::Plan(const std::string& Url, const std::string& Name) {
  TEntry entry;
  entry.Key = UrlKey(Url);
  entry.Name = Name;
  // The key leaves the user and password out; they stood between the scheme and an '@'.
  const size_t start = Url.find("://");
  const size_t end = start == std::string::npos ? std::string::npos : Url.find_first_of("/?#", start + 3);
  // Looks for the '@' only before the first "/?#", so one in the path or query is no login. When
  // nothing follows the host, the length is too large and substr takes the rest.
  entry.Login = start != std::string::npos && Url.substr(start + 3, end - start - 3).find('@') != std::string::npos;
  if (entry.Key.empty() || Name.empty() || !fits(Name)) return -1;
  FEntries.push_back(std::move(entry));
  // The index holds until MarkLeaving or Drop removes an entry or Load refills the list, since
  // later entries then move up.
  return static_cast<int>(FEntries.size()) - 1;
}

void TDownloadSources::SetArrived(int Index, const std::string& ETag, const std::string& LastModified,
                                  const std::string& Date, const std::string& Encoding, int64_t EncodedLength) {
  // Also takes the -1 that Plan returns for a URL it refused, so callers may pass its result on
  // unchecked, as Add does.
  if (Index < 0 || static_cast<size_t>(Index) >= FEntries.size()) return;
  TEntry& entry = FEntries[static_cast<size_t>(Index)];
  entry.Arrived = true;
  // A validator that cannot be written is none: the file is then fetched again.
  entry.ETag = fits(ETag) ? ETag : std::string();
  entry.LastModified = fits(LastModified) ? LastModified : std::string();
  entry.Date = fits(Date) ? Date : std::string();
  // A length is kept only together with a coding; without one it is -1, whatever was passed.
  const bool coded = !Encoding.empty() && fits(Encoding);
  entry.Encoding = coded ? Encoding : std::string();
  entry.EncodedLength = coded ? EncodedLength : -1;
}

bool TDownloadSources::MarkLeaving(const std::function<bool(const std::string&)>& Dropped, bool Proven) {
  bool changed = false;
  std::vector<TEntry> kept;
  for (TEntry& entry : FEntries) {
    // A key still on the list clears the mark. A dropped key gets it when the end of the list was
    // proven, and otherwise keeps what it had, so a list cut short neither sets nor clears the
    // mark of a file it lacks.
    const bool leaving = Dropped(entry.Key) ? entry.Leaving || Proven : false;
    changed = changed || leaving != entry.Leaving;
    entry.Leaving = leaving;
    // A file that never arrived is nothing kept: it goes at once.
    if (leaving && !entry.Arrived) continue;
    kept.push_back(std::move(entry));
  }
  // An entry that already had the mark changes nothing above when it is removed, so the number of
  // entries is compared too.
  changed = changed || kept.size() != FEntries.size();
  FEntries.swap(kept);
  return changed;
}

void TDownloadSources::Add(const std::string& Url, const std::string& Name) { SetArrived(Plan(Url, Name), "", ""); }

size_t TDownloadSources::Missing() const {
  return static_cast<size_t>(
      std::count_if(FEntries.begin(), FEntries.end(), [](const TEntry& e) { return !e.Arrived; }));
}

std::vector<TDownloadSources::TEntry> TDownloadSources::Drop(const std::function<bool(const TEntry&)>& Dropped) {
  std::vector<TEntry> dropped, kept;
  // Dropped sees the entry before it is moved. Both lists keep the order of the entries.
  for (TEntry& entry : FEntries) (Dropped(entry) ? dropped : kept).push_back(std::move(entry));
  FEntries.swap(kept);
  return dropped;
}

size_t TDownloadSources::Resumable() const {
  // Running and Incomplete go on: a run that was interrupted leaves Running in the record.
  if (FState == TState::Complete || FState == TState::Cancelled) return 0;
  return static_cast<size_t>(
      std::count_if(FEntries.begin(), FEntries.end(), [](const TEntry& e) { return !e.Arrived && !e.Login; }));
}

// Info has to come from lstat, because stat follows a link and would describe its target. The kind
// of file is checked before owner and size, so the first reason that applies is the one named.
std::string TDownloadSources::FileFault(const struct stat& Info, uint64_t MaxBytes, bool Own) {
  if (S_ISLNK(Info.st_mode)) return "ist eine Verknüpfung";
  if (S_ISDIR(Info.st_mode)) return "ist ein Ordner";
  if (!S_ISREG(Info.st_mode)) return "ist keine gewöhnliche Datei";
  if (Own && Info.st_uid != geteuid()) return "gehört einem anderen Benutzer";
  // A file of exactly MaxBytes passes. The message gives whole MiB, rounded down: 268,435,456
  // bytes read as 256.
  if (static_cast<uint64_t>(Info.st_size) > MaxBytes)
    return "ist größer als " + std::to_string(MaxBytes >> 20) + " MiB";
  return std::string();
}

std::string TDownloadSources::ReadFault(int Error) {
  return std::string("ist nicht zu lesen (") + std::strerror(Error) + ")";
}

bool TDownloadSources::Load(const std::string& Folder, std::string* Fault) {
  // Everything is emptied before the record is looked at, so after a failure the object holds no
  // entries and the state Complete. Callers must therefore go by the result and not by the state.
  FEntries.clear();
  FLink.clear();
  FUses.clear();
  if (Fault) Fault->clear();
  // A record without a state line comes from an older version, written when its list ended.
  FState = TState::Complete;
  const std::string path = Folder + "/" + RecordName;
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) {
    // Only a record that is not there is none.
    if (Fault && errno != ENOENT && errno != ENOTDIR) *Fault = ReadFault(errno);
    return false;
  }
  std::string fault = FileFault(info, kMaxRecordBytes, false);
  std::string bytes;
  if (fault.empty() && !QVFileWriter::readBytes(path, bytes, true))
    fault = ReadFault(errno);
  // Every version ends each line it writes: a last line without its end was cut.
  if (fault.empty() && !bytes.empty() && bytes.back() != '\n') fault = CutFault;
  if (!fault.empty()) {
    if (Fault) *Fault = fault;
    return false;
  }
  std::unordered_map<std::string, size_t> indexOfKey;
  size_t start = 0;
  // The end of the last line puts start at bytes.size(), so no empty line follows it. An empty
  // record passes as one without entries.
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(start, end - start);
    start = end + 1;
    if (line.compare(0, sizeof kStateLine - 1, kStateLine) == 0) {
      const std::string state = line.substr(sizeof kStateLine - 1);
      // An unknown word counts as Running, so the folder is not taken for a finished one.
      FState = state == "complete"     ? TState::Complete
               : state == "incomplete" ? TState::Incomplete
               : state == "cancelled"  ? TState::Cancelled
                                       : TState::Running;
      continue;
    }
    if (line.compare(0, sizeof kLinkLine - 1, kLinkLine) == 0) {
      FLink = line.substr(sizeof kLinkLine - 1);
      continue;
    }
    if (line.compare(0, sizeof kUsesLine - 1, kUsesLine) == 0) {
      if (line.size() > sizeof kUsesLine - 1) FUses.push_back(line.substr(sizeof kUsesLine - 1));
      continue;
    }
    const std::vector<std::string> parts = fields(line);
    // A line without a key or a name is skipped, and the rest of the record is still read.
    if (parts.size() < 2 || parts[0].empty() || parts[1].empty()) continue;
    TEntry entry;
    entry.Key = parts[0];
    entry.Name = parts[1];
    // A line of two fields names a file that arrived; with a third field, anything but "+" means
    // missing.
    entry.Arrived = parts.size() == 2 || parts[2] == "+";
    if (parts.size() > 3) entry.ETag = parts[3];
    if (parts.size() > 4) entry.LastModified = parts[4];
    entry.Login = parts.size() > 5 && parts[5] == kLoginMark;
    if (parts.size() > 6) entry.Date = parts[6];
    if (parts.size() > 8 && !parts[7].empty()) {
      entry.Encoding = parts[7];
      entry.EncodedLength = std::strtoll(parts[8].c_str(), nullptr, 10);
      if (parts[8].empty() || entry.EncodedLength < 0) entry.EncodedLength = -1;
    }
    // The mark is ignored on a missing file, which keeps the rule of MarkLeaving that leaving
    // entries have arrived.
    entry.Leaving = entry.Arrived && parts.size() > 9 && parts[9] == kLeavingMark;
    // A URL the record names twice (an older version planned each line) is one file:
    // the first entry, or the later one when only that one arrived.
    const auto same = indexOfKey.emplace(entry.Key, FEntries.size());
    // The map holds the position the entry gets here, and it stays right because loading removes
    // nothing. If a key comes with "-" and later with "+", the second takes the place of the
    // first, so the order is kept.
    if (same.second)
      FEntries.push_back(std::move(entry));
    else if (!FEntries[same.first->second].Arrived && entry.Arrived)
      FEntries[same.first->second] = std::move(entry);
  }
  return true;
}

bool TDownloadSources::Save(const std::string& Folder) const {
  std::string text = std::string(kStateLine) + stateText(FState) + "\n";
  if (!FLink.empty()) text += kLinkLine + FLink + "\n";
  // SetUses takes its keys unchecked, so they are checked here; one that would break the line is
  // left out.
  for (const std::string& key : FUses)
    if (fits(key)) text += kUsesLine + key + "\n";
  for (const TEntry& e : FEntries) {
    text += e.Key + "\t" + e.Name + "\t" + (e.Arrived ? "+" : "-") + "\t" + e.ETag + "\t" + e.LastModified;
    // The later fields as far as one of them holds something.
    const std::string later[] = {e.Login ? kLoginMark : "", e.Date, e.Encoding,
                                 e.Encoding.empty() || e.EncodedLength < 0 ? "" : std::to_string(e.EncodedLength),
                                 e.Leaving ? kLeavingMark : ""};
    // Cuts empty fields off the end but keeps those in front of a filled one, so positions stay
    // fixed. With just a Date, used falls from 5 to 2 and an empty login field is written before
    // it; with none of them the line ends after LastModified.
    size_t used = 5;
    while (used > 0 && later[used - 1].empty()) --used;
    for (size_t k = 0; k < used; ++k) text += "\t" + later[k];
    text += "\n";
  }
  QVReplaceOptions options;
  options.privateMode = true;
  return QVFileWriter::writeBytes(Folder + "/" + RecordName, text, options);
}
