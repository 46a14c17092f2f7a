#pragma once
// The download base folder and everything in it that outlives a run, under one owner:
// dirs.txt (the download folders, oldest first), queue.txt (the commands that a close
// kept), uses.txt (what links use from folders other than their own), each download
// folder's record (TDownloadSources), the locks, and the answer to "which kept file
// serves this URL". The main window and the download thread ask
// it; nothing else reads or writes these files. What it holds to:
//   - only folders directly below the base folder with a name the download thread
//     makes are listed, written into or deleted, never through a link;
//   - one URL has one file in one folder: a changed file replaces its stale copy, and
//     a missing one goes into the folder of its list;
//   - a folder's record says whether the folder is whole;
//   - a server's word serves a kept file only when it is proof (Confirms);
//   - a kept file stays while a link known to the viewer names it: the running list,
//     the link of a folder's record, or a link of uses.txt (RecordUses, Settle);
//   - a lock held is never dropped by a failed change of it.
//
// The base folder is shared by every viewer of one home (other runtime folders, other
// workstations). Each viewer's store holds open-file-description locks on bytes of
// the one lock file DownloadBaseLockName: byte 0 shared for the whole run (exclusive
// for the start-up sweep, which then deletes what ended viewers left), byte 1 while it
// rewrites dirs.txt or queue.txt, byte 2 while it carries out the kept commands, and
// a byte of each download folder: shared while it shows the folder, exclusive while it
// downloads into it or deletes it. One descriptor holds them all, and each lock goes
// with the viewer. A lock that fails for another reason than another viewer (a lock
// file that is no file of the user, a file system without such locks) is said once
// (TakeFailure); the viewer then goes on without locks: it shows and downloads, and
// deletes nothing that another viewer might show.
//
// A store object is one viewer's view: two objects of one folder in one process lock
// each other out as two viewers do. Thread-safe.
#include "TDownloadSources.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

constexpr char DownloadBaseLockName[] = ".xlumo-lock";
constexpr char DirsFileName[] = "dirs.txt";
// The commands a running viewer had taken when it closed, carried out by the next
// start: command texts, each line of a list that came with a link below it, behind a tab.
constexpr char QueueFileName[] = "queue.txt";
// The files that links use from folders other than their own: each link's key, and the
// URL keys of those files below it, behind a tab. A link without a folder of its own
// has no other record.
constexpr char UsesFileName[] = "uses.txt";

// A file of a known download folder that its record names as arrived whole for a URL,
// with what the answer that brought it said of itself.
struct TKeptFile {
  std::string Url;  // the URL of the link's line
  std::string Folder;
  std::string Name;
  std::string ETag;
  std::string LastModified;
  // The length that answer announced for what it sent: the size of the file, or, for
  // an answer in a content coding, the length it announced (-1: none).
  int64_t Length = -1;
  std::string Date;      // when that answer was sent; empty when not known
  std::string Encoding;  // its content coding; empty for none
};

// What a server answered to a plain HEAD of a URL.
struct THeadAnswer {
  bool Answered = false;  // a 2xx answer arrived
  bool TimedOut = false;  // the host fell silent
  std::string ETag;
  std::string LastModified;
  int64_t Length = -1;   // Content-Length; -1 when the answer had none
  std::string Encoding;  // the content coding a download would come in
};

class TDownloadStore {
public:
  using TLines = std::vector<std::string>;
  // The outcome of a lock: held, refused because another viewer holds it, or failed
  // for another reason (the failure is kept for TakeFailure).
  enum class TLock { Held, Busy, Failed };

  explicit TDownloadStore(std::string Base);
  ~TDownloadStore();
  TDownloadStore(const TDownloadStore&) = delete;
  TDownloadStore& operator=(const TDownloadStore&) = delete;

  // This process's store of a base folder (by its path as given, without a trailing
  // separator), made on first use and kept until the process ends; the locks of one
  // whose folder has gone are let go.
  static TDownloadStore& Of(const std::string& Base);
  // Every folder that this process's stores hold is given up (the close).
  static void ReleaseAllFolders();

  const std::string& Base() const { return FBase; }

  // ---- the folders that may be listed ------------------------------------------------
  // The canonical path of a folder that may be listed, written into and deleted as a
  // download folder of Base: a real directory right below the canonical Base with a
  // name the download thread makes. Empty for every other folder.
  static std::string EligibleFolder(const std::string& Base, const std::string& Folder);
  std::string Eligible(const std::string& Folder) const { return EligibleFolder(FBase, Folder); }
  // The name of a download folder made at Tick: the tick in base 32 ("0"-"9", "a"-"v").
  static std::string FolderName(uint32_t Tick);
  // The names the program keeps in a download folder (its record, the content index,
  // the thumbnails, the lock and temporary files), compared without regard to case:
  // never the file of a URL.
  static bool IsProgramFileName(const std::string& Name);

  // ---- the base folder's lock and the start-up sweep ---------------------------------
  // Holds the base folder (shared) for the rest of the run; it must exist. Held when
  // held (also without locks after a failure), Busy never.
  TLock HoldBase();
  // The start-up sweep of an existing base folder, before this process makes any file
  // in it: when no other viewer holds the base folder, deletes its temporary files
  // (in the base folder the fresh files, part files, old lock files and the file
  // writer's files of these, of dirs.txt and of the queue; in the download folders of
  // its dirs.txt and their thumb folders every name of QVTempNames), each only a regular
  // file of the user, never through a link. Then holds the base folder. True when it
  // swept.
  bool Sweep();
  // The failure of a lock or of a shared file not yet said, once; empty when there is
  // none.
  std::string TakeFailure();

  // ---- dirs.txt ----------------------------------------------------------------------
  // Reads the lines of dirs.txt, lets Change change them, and, when it returns true,
  // writes them back whole, private to the user (no lines: the file goes), all under
  // the lock of the shared files. Change must not process messages: other viewers wait
  // meanwhile. False when the file cannot be read (no regular file of the user, too
  // large) or written: Fault then says what is wrong with it.
  bool ChangeDirs(const std::function<bool(TLines& Lines)>& Change, std::string* Fault = nullptr);
  TLines DirsLines();
  // The download folders of dirs.txt, as the start opens them again: each line that
  // names no download folder of the base folder leaves the file.
  TLines SavedFolders();

  // ---- queue.txt ---------------------------------------------------------------------
  // A command kept over a close: its text, and the lines of the list that came with a link.
  struct TKeptCommand {
    std::string Text;
    TLines List;
    bool operator==(const TKeptCommand& Other) const { return Text == Other.Text && List == Other.List; }
  };
  // At most this many commands are kept; each text once.
  static constexpr size_t MaxKeptCommands = 100;
  // What a look at queue.txt found: the commands in their order, how many more it held
  // (dropped), and whether it was no regular file of the user (then none is taken).
  struct TKeptCommands {
    std::vector<TKeptCommand> Commands;
    size_t Dropped = 0;
    bool Foreign = false;
  };
  // The start: takes the kept commands, unless another viewer is carrying them out.
  // They stay in queue.txt until DoneKeptCommand says that each is carried out, and no
  // other viewer takes them meanwhile.
  TKeptCommands TakeKeptCommands();
  // Takes the command (by its text) out of queue.txt; after the last one taken, other
  // viewers may take what a close adds.
  void DoneKeptCommand(const TKeptCommand& Command);
  // The close: the commands taken and not done leave queue.txt, then Commands follow
  // what other viewers' closes kept there, each text once, at most MaxKeptCommands in
  // all. A queue.txt that is no regular file of the user is replaced (Foreign). The
  // number of commands that could not be kept.
  size_t KeepCommands(const std::vector<TKeptCommand>& Commands, bool* Foreign = nullptr);

  // ---- records and kept files ------------------------------------------------------
  // Reads a folder's record; false when it has none (or it cannot be read: Fault says
  // why). Entries that name a file of the program (IsProgramFileName) or no bare name
  // are refused.
  static bool LoadRecord(const std::string& Folder, TDownloadSources& Sources, std::string* Fault = nullptr);
  // Writes the record into Folder (beside it, then renamed).
  static bool SaveRecord(const std::string& Folder, const TDownloadSources& Sources);
  // A URL as a known download folder's record names it: the folder, the entry, and
  // for a file that arrived with validators the size of the file that is there.
  struct TListedFile {
    std::string Folder;
    TDownloadSources::TEntry Entry;
    int64_t Length = -1;  // -1: no file the server could confirm
    // Arrived whole, there, and with validators: the server may confirm it.
    bool Kept() const { return Length >= 0; }
    TKeptFile AsKept(const std::string& Url) const {
      const bool coded = !Entry.Encoding.empty();
      return TKeptFile{Url, Folder, Entry.Name, Entry.ETag, Entry.LastModified,
                       coded ? Entry.EncodedLength : Length, Entry.Date, Entry.Encoding};
    }
  };
  // What the known download folders hold for URLs: each folder is read once (its
  // record, and the files that may serve a link), then every URL is found in memory. A
  // folder without a record holds nothing for a link.
  class TUrlIndex {
  public:
    // The folders in the order they are asked, oldest first.
    explicit TUrlIndex(const TLines& Folders);
    // The first folder whose record names the URL (arrived or missing); false when none does.
    bool Find(const std::string& Url, TListedFile& Listed) const;
    // The first folder whose record holds the list of the link.
    std::string FolderOfLink(const std::string& Link) const;
    // Whether every URL of the folder's record is named by the record of a folder
    // before it: such a folder holds nothing of its own, and counts for nothing toward
    // MaxDownloads.
    bool Duplicate(const std::string& Folder) const;
    // The URL keys of the folder's record; those it marks leaving; those its link
    // uses from other folders.
    TLines KeysOf(const std::string& Folder) const;
    TLines LeavingOf(const std::string& Folder) const;
    TLines UsesOf(const std::string& Folder) const;

  private:
    std::map<std::string, TListedFile> FByKey;       // URL key -> the first folder's entry
    std::map<std::string, std::string> FByLink;      // link key -> the first folder of its list
    std::map<std::string, std::string> FFirstFolder;  // URL key -> the first folder that names it
    std::map<std::string, TLines> FKeysOfFolder;
    std::map<std::string, TLines> FLeavingOfFolder;
    std::map<std::string, TLines> FUsesOfFolder;
  };
  // Whether a server's answer to a plain HEAD proves the kept file current: the same
  // ETag, or, when the record keeps none, the same Last-Modified date, content coding
  // and length. A Last-Modified date less than a minute before the answer that brought
  // the file was sent (or one of an answer whose date is not known) may stand for two
  // contents of one second: that file is proven by neither (Provable), and is fetched
  // once more; its next answer comes late enough.
  static bool Confirms(const TKeptFile& Kept, const THeadAnswer& Answer);
  static bool Provable(const TKeptFile& Kept);

  // The one place that decides what leaves a download folder, once a run's files are
  // in: nothing while a file its record keeps is missing; then each entry marked
  // leaving goes with its file, unless a link known to the viewer names its URL: the
  // running list (Spared, its URL keys), the link of another folder of dirs.txt among
  // those its record says it uses, or a link of uses.txt. A file another link names is
  // never deleted through this one, and stays with its entry; while uses.txt, dirs.txt
  // or a record of its folders cannot be read, nothing leaves (TakeHeldBack says why),
  // nor does a file whose use this viewer could not record. Folder is held to
  // download into it; Sources is its record, changed here and saved by the caller. The
  // names of the files that left.
  TLines Settle(const std::string& Folder, TDownloadSources& Sources,
                const std::set<std::string>& Spared = std::set<std::string>());
  // Records in uses.txt the URL keys of the files the link's list uses from folders
  // other than its own, before they are checked, so that no Settle takes them
  // meanwhile. Add joins Keys to what the link's line holds (any list); Replace makes
  // them the line (none: the line goes), only on the proof on which the link's own kept
  // files would leave. Links none of whose files a folder of dirs.txt names any more
  // leave the file; no other link does, and none does while a folder's record cannot be
  // read. A uses.txt of the user that cannot be read (too large, damaged: a last line
  // without its CR LF was cut) is never rewritten; one that is no file of the user is
  // replaced. False when the record cannot be read or written. Keys that Add could not
  // record stay recorded in this viewer, and no Settle takes their files, until a later
  // change writes them.
  enum class TUsesChange { Add, Replace };
  bool RecordUses(const std::string& Link, TLines Keys, TUsesChange Change);
  // The same change of what the record of the link's own folder says it uses; true
  // when the record changed.
  static bool ChangeUses(TDownloadSources& Record, TLines Keys, TUsesChange Change);
  // Why files that would leave stay (uses.txt, dirs.txt or a folder's record that
  // cannot be read, what a link uses that cannot be recorded): the box's text, with
  // the file, what is wrong with it and what the user can do. Each text once in a run;
  // empty when there is nothing new to say.
  std::string TakeHeldBack();
  // The URL keys that uses.txt records for the link (sorted); false when uses.txt
  // cannot be read.
  bool RecordedUses(const std::string& Link, TLines& Keys);
  TLines RecordedUses(const std::string& Link);

  // ---- the lists of links -------------------------------------------------------------
  // Where the files of a link's list go: each URL that a known folder names goes into
  // that folder (Targets, by URL key: the folder and the file's name there), to replace
  // its stale copy or to fill in the missing file; the others go into the link's own
  // folder (Folder), or into a new folder when it has none.
  struct TTarget {
    std::string Folder;
    std::string Name;
    bool Replace = false;  // its record named it arrived: a new copy replaces the stale one
  };
  struct TListPlan {
    std::string Folder;
    std::map<std::string, TTarget> Targets;
    uint64_t Since = 0;  // the arrivals before the plan was made (ArrivalMark)
    std::string Silent;  // why the list fails at once: its host fell silent when asked
    // The URLs of the link's list, those served by kept files included.
    size_t ListCount = 0;
    // The URL keys of Folder's record that the list no longer names: they are marked
    // leaving when the list's end was proven and it names an image (Proven), and leave
    // with Settle. A list
    // whose answer ended only with the connection (EndUnproven) may be cut short.
    TLines Dropped;
    bool Proven = false;
    bool EndUnproven = false;
    // The URL keys of the list whose files other folders keep (the record of Folder
    // names them as used): joined to what the link used before, they replace it only on
    // the proof that lets its own files leave (Proven, and every file of the run in).
    TLines Uses;
    // The list ended with the connection inside its last line, which was not taken.
    bool CutLine = false;
    // The kept files of the link's study, in Folder or used from others, that the list
    // no longer names.
    size_t Unnamed = 0;
    // What the link uses could not be recorded: nothing leaves in its run.
    bool Unrecorded = false;
  };
  // The plan of a list file, until the download thread takes it up. A list file holds
  // one plan; one that goes unread leaves its plan behind, which a later plan of a file
  // of that name replaces.
  void PlanList(const std::string& ListFile, TListPlan Plan);
  bool TakePlan(const std::string& ListFile, TListPlan& Plan);
  bool HasPlan(const std::string& ListFile);
  // A URL's file arrived whole in this run, at Path. A list planned before skips it
  // while the file is there.
  void NoteArrived(const std::string& Url, const std::string& Path);
  uint64_t ArrivalMark();
  bool ArrivedSince(const std::string& Url, uint64_t Mark = 0);
  // A file of a folder was replaced by a new one of its URL; the main window takes the
  // names to list those files anew.
  void NoteReplaced(const std::string& Folder, const std::string& Name);
  TLines TakeReplaced(const std::string& Folder);
  // The folders that serve the latest link, and those of the links whose lists are
  // still on their way (Pending): no prune takes them.
  void ProtectFolders(const std::string& Link, const TLines& Folders,
                      const std::function<bool(const std::string& Link)>& Pending);
  bool IsProtected(const std::string& Folder);

  // ---- this run's folders ------------------------------------------------------------
  // What this viewer did with a folder in this run: its thread made it or wrote into it,
  // it was given to be finished, or pruned.
  enum class TRunMark { Written, Resumed, Pruned };
  void Mark(const std::string& Folder, TRunMark Mark);
  bool Marked(const std::string& Folder, TRunMark Mark);

  // ---- download folders --------------------------------------------------------------
  // Holds an eligible folder until ReleaseFolder or the end of the process: shared, to
  // show it, or, with Download, exclusively while this viewer downloads into it. A hold
  // to show it turns into a download's only when no other viewer holds the folder, and
  // stays what it was when it cannot; a hold to show it ends a download's. Busy when
  // the folder is gone or another viewer downloads into it or deletes it (or, with
  // Download, shows it).
  TLock HoldFolder(const std::string& Folder, bool Download = false);
  // The folder's exclusive lock, for its deletion, only when no other viewer holds it
  // and this one does not download into it (with DownloadEnded: its download into it
  // has ended); a hold to show it turns into it, and stays a hold when it cannot.
  // False without locks (after a failure).
  bool ClaimFolder(const std::string& Folder, bool DownloadEnded = false);
  void ReleaseFolder(const std::string& Folder);
  void ReleaseFolders();
  // The close: every folder is released, and what this run did is forgotten.
  void EndRun();
  // A folder that another viewer downloads into waits until that viewer has finished
  // it; TakeReady, asked now and then, holds the waiting folders that may be shown now
  // and gives them, and forgets those that have gone.
  void Await(const std::string& Folder);
  bool Awaits();
  TLines TakeReady();
  // Whether this viewer holds the folder to download into it.
  bool DownloadsInto(const std::string& Folder);
  // A new folder below the base folder (mode 0700; the base folder is made when
  // missing), named after Tick or after the next ticks while a name exists, held to
  // download into it. Empty on failure, with errno.
  std::string MakeFolder(uint32_t Tick);
  // Deletes the files of a claimed (or never held) folder, its thumb folders' files,
  // and the folders when nothing else is left in them, through descriptors, never
  // through a link. Deleted is told each file of the folder that went; Step runs after
  // each file, Before before the folders themselves go.
  void DeleteFolder(const std::string& Folder, const std::function<void(const std::string& Path)>& Deleted = {},
                    const std::function<void()>& Step = {}, const std::function<void()>& Before = {});
  // Deletes a file of a download folder that Folder's download holds: a regular file,
  // never through a link. False when it is still there.
  bool DeleteListedFile(const std::string& Folder, const std::string& Name);
  // Deletes the content index (content.xml, content.inv, in any case) that a scan wrote
  // into a download folder, so that the next scan lists the files that came since; a
  // file of the list of such a name stays.
  void DropIndex(const std::string& Folder, const TDownloadSources& Sources);
  // A new empty file of a fresh name in the base folder (a prefix of QVTempNames and
  // six random characters), made exclusively and private to the user, with the base
  // folder held; empty when none can be made.
  std::string MakeFreshFile(const std::string& Prefix);

private:
  enum class TUse { Shown, Downloaded, Deleted };

  // Lets every lock go with the lock file's descriptor.
  void closeLock();
  // The descriptor of the lock file, opened on first use; -1 after a failure.
  int lockFile();
  TLock lockByte(int64_t Byte, bool Exclusive, bool Wait);
  void unlockByte(int64_t Byte);
  void fail(const std::string& What, int Error);
  // The lock of a folder's byte; Busy also when the folder is no longer there.
  TLock lockFolder(const std::string& Folder, bool Exclusive);
  // The lines of a shared file, changed under the lock of the shared files. A file that
  // is no regular file of the user, or of a size no viewer writes, is refused (Foreign),
  // or taken for an empty one that the change replaces (Replace); with ReplaceForeign,
  // only one that is no regular file of the user is replaced. With WholeLines, a file
  // whose last line lacks its CR LF is refused as well. Fault says what is wrong when
  // the file cannot be read or written.
  enum class TUnreadable { Refuse, Replace, ReplaceForeign };
  bool changeSharedFile(const std::string& Name, uint64_t MaxBytes, const std::function<bool(TLines& Lines)>& Change,
                        TUnreadable Unreadable = TUnreadable::Refuse, bool* Foreign = nullptr,
                        std::string* Fault = nullptr, bool WholeLines = false);
  // The links of uses.txt, changed under the lock of the shared files (a change that
  // returns true is written). False when the file cannot be read (too large, damaged:
  // then Change never runs) or written; Fault says why.
  bool changeUses(const std::function<bool(std::vector<TKeptCommand>& Links)>& Change, bool Write,
                  std::string* Fault = nullptr);
  // What the records of the folders of dirs.txt (but Except) name, and what their links
  // use; false when dirs.txt or a folder's record that is there cannot be read: HeldBack
  // then holds the box's text.
  bool readRecords(const std::string& Except, std::set<std::string>* Named, std::set<std::string>* Used,
                   std::string* HeldBack = nullptr);
  // A text for TakeHeldBack, unless it was said in this run.
  void holdBack(const std::string& Text);
  void sweep(int Base);

  std::string FBase;
  std::mutex FLock;         // every field below
  std::mutex FSharedFiles;  // the threads of this viewer, one at a time, at the shared files
  int FLockFd = -1;
  bool FFailed = false;
  bool FBaseHeld = false;
  std::string FFailure;
  bool FFailureSaid = false;
  std::map<std::string, TUse> FFolders;
  TLines FAwaited;
  std::map<std::string, TListPlan> FPlans;
  std::map<std::string, std::pair<uint64_t, std::string>> FArrived;  // URL key -> the number of its arrival, its file
  uint64_t FArrivals = 0;
  std::map<std::string, TLines> FReplaced;
  std::map<std::string, TLines> FProtected;  // link key -> its folders
  std::map<std::string, std::set<TRunMark>> FMarks;
  // The kept commands this viewer took and has not carried out yet.
  std::vector<TKeptCommand> FTaken;
  bool FQueueHeld = false;
  // What links use that uses.txt could not take: link key -> URL keys.
  std::map<std::string, TLines> FUnrecorded;
  TLines FHeldBack;                   // not said yet
  std::set<std::string> FHeldBackSaid;
};
