#pragma once
// The record of a download folder: its state, the link whose list it holds, and which
// URL each of its files comes from and whether it arrived whole, with the validators
// (ETag, Last-Modified) the server sent for it. It lies in the folder under RecordName:
// a line "#state" with the state, a line "#link" with the link's URL key when the list
// came from one, then one line per URL of the list (the URL's key, the file name, "+"
// for a file that arrived or "-" for one still missing, the ETag, the Last-Modified
// date, "login" when the URL named a user or password, which the record never keeps,
// the Date of the answer, and the content coding it came in with the length it
// announced, and "leaving" for a file that the link's latest list no longer names),
// separated by tabs; lines "#uses" name the URLs of the link's list whose files other
// folders keep. A record of an older version has lines of the key and
// the name alone: each names a file that arrived, without validators, and its folder
// counts as complete; or it ends before the Date. A folder without a record is never
// taken for a link. Each URL has one entry: a record that names one twice is read as
// naming it once.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct stat;

class TDownloadSources {
public:
  static const char* const RecordName;

  // Running: the list is being fetched, or its run ended before the list did (a kill,
  // a close); Incomplete: the list ended with files missing; Cancelled: the user ended
  // it; Complete: every file arrived.
  enum class TState { Running, Complete, Incomplete, Cancelled };

  struct TEntry {
    std::string Key;
    std::string Name;
    bool Arrived = false;
    std::string ETag;
    std::string LastModified;
    // The URL named a user or password: only the link itself can fetch it again.
    bool Login = false;
    // When the answer that brought the file was sent (its Date; when it had none, when
    // it arrived); empty in a record of an older version.
    std::string Date;
    // The content coding the answer came in (the file is its decoded bytes), and the
    // length it announced for what it sent; empty and -1 for an answer without one.
    std::string Encoding;
    int64_t EncodedLength = -1;
    // The link's latest list, whose end was proven, no longer names it: it leaves the
    // folder once the folder is whole (TDownloadStore::Settle).
    bool Leaving = false;
  };

  // A URL as it is compared: scheme and host in small letters, the user and password
  // and the fragment left out, port, path and query as written. Empty for text that
  // is no http or https URL, or that cannot stand on a line of the record.
  static std::string UrlKey(const std::string& Url);
  // Whether two links name one list: the same text, or the same URL key.
  static bool SameLink(const std::string& A, const std::string& B);

  // A URL of the list with the name of its file, not arrived yet; its index, or -1
  // when it cannot be recorded.
  int Plan(const std::string& Url, const std::string& Name);
  // The file of entry Index arrived whole, with the validators, date and coding of its answer.
  void SetArrived(int Index, const std::string& ETag, const std::string& LastModified,
                  const std::string& Date = std::string(), const std::string& Encoding = std::string(),
                  int64_t EncodedLength = -1);
  // A file that arrived (as an older version recorded it).
  void Add(const std::string& Url, const std::string& Name);

  // The link whose list the folder holds (its URL key); empty when there is none.
  const std::string& Link() const { return FLink; }
  void SetLink(const std::string& Url) { FLink = UrlKey(Url); }

  // The URL keys of the link's list whose files other folders keep: those files serve
  // this link as well.
  const std::vector<std::string>& Uses() const { return FUses; }
  void SetUses(std::vector<std::string> Keys) { FUses = std::move(Keys); }
  // Marks the entries whose keys Dropped holds as leaving, or, for a list whose end was
  // not proven (Proven false), leaves their marks as they are; the entries the list
  // names stay. An entry marked leaving that never arrived goes at once: leaving
  // entries have always arrived. True when a mark changed.
  bool MarkLeaving(const std::function<bool(const std::string& Key)>& Dropped, bool Proven);

  TState State() const { return FState; }
  void SetState(TState State) { FState = State; }
  // The state the list ends with: Complete when every file arrived.
  void Finish() { FState = Missing() == 0 ? TState::Complete : TState::Incomplete; }
  const std::vector<TEntry>& Entries() const { return FEntries; }
  size_t Count() const { return FEntries.size(); }
  size_t Missing() const;
  // The missing files that a start may fetch on its own: not after a Cancel, and only
  // those whose URLs need no login.
  size_t Resumable() const;

  // Drops the entries that Dropped names, and gives them.
  std::vector<TEntry> Drop(const std::function<bool(const TEntry& Entry)>& Dropped);

  // Reads Folder's record; false when it has none, or it cannot be read: then Fault
  // says what is wrong with it (empty when there is none). A record whose last line
  // has no end was cut, and is not read.
  bool Load(const std::string& Folder, std::string* Fault = nullptr);
  // What keeps a file that lstat gave Info from being read as one the viewer wrote, as
  // the end of a sentence that names the file ("ist eine Verknüpfung"); empty for a
  // regular file (of the user, with Own) of at most MaxBytes.
  static std::string FileFault(const struct stat& Info, uint64_t MaxBytes, bool Own);
  // What is wrong with a file that a read failed on with Error, and with one whose last
  // line has no end.
  static std::string ReadFault(int Error);
  static const char* const CutFault;
  // Writes the record into Folder through the file writer (beside it, then renamed).
  bool Save(const std::string& Folder) const;

private:
  TState FState = TState::Running;
  std::string FLink;
  std::vector<std::string> FUses;
  std::vector<TEntry> FEntries;
};
