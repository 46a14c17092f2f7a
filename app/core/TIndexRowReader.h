#pragma once
// The readers of index rows: the content.xml and content.inv of a folder, and a
// single file read through the rendering library for folders without an index.
// Image rows go to the image table, report rows to the report table; the
// running numbers below are process-wide and never reset.
#include "TIndexRow.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TBrowserThumbnail;
class TCaseBlindFolders;
struct TDicomTag;
class TImageStore;
class TRenderLibTable;

// Column 10 of the rows of content.xml and content.inv; starts at 1.
extern int32_t IndexRowNumber;
// Column 10 of the rows of the file scan; starts at 1.
extern int32_t ScanRowNumber;

constexpr int32_t kRowsOk = 0;
constexpr int32_t kRowsCannotRead = -1;   // no index, an index that cannot be read, or a file that cannot be opened
constexpr int32_t kRowsCannotSize = -2;
constexpr int32_t kRowsNoMemory = -3;
constexpr int32_t kRowsNotDicom = -4;     // the first bytes of the file are no DICOM data: the rest is not read
constexpr int32_t kRowsNoImage = -5;      // an index that lists no image: it counts as none
constexpr int32_t kRowsStale = -6;        // an index of the viewer's own whose files changed since
constexpr int32_t kRowsCut = -7;          // an index that cannot be read to its end: none of it is taken

class TIndexRowReader {
public:
  TIndexRowReader(TIndexRowTable& Images, TIndexRowTable& Reports);
  TIndexRowReader(const TIndexRowReader&) = delete;
  TIndexRowReader& operator=(const TIndexRowReader&) = delete;

  // What the file scan reads with: the store's slot 0, image 0 as scratch and
  // the rendering library; Thumbnails may be null (no thumbnails are written).
  void Attach(TImageStore* Store, const TRenderLibTable* RenderLib, TBrowserThumbnail* Thumbnails);

  // One file of a folder without an index: an image row for a DICOM file with
  // pixel data (captioned "UNKNOWN" when the file gives no name); nothing for a
  // report file (name ending in bdt or rtf), for a file whose first bytes are no
  // DICOM data (the rest is not read) or for one without pixel data. Size
  // receives the file size of an image. kRowsOk, or kRowsCannotRead,
  // kRowsCannotSize, kRowsNoMemory with no row.
  int32_t AddFileToList(const std::string& Path, uint64_t& Size);
  // AddFileToList in two steps, so that a caller can look at the file in between:
  // ReadScanFile puts an image file into the scratch image (the results of
  // AddFileToList, and kRowsNotDicom; a report file is not read and gives
  // kRowsCannotRead), and AddScannedFile makes its row and releases it.
  // ReleaseScanFile releases it without a row.
  int32_t ReadScanFile(const std::string& Path, uint64_t& Size);
  int32_t AddScannedFile(const std::string& Path);
  void ReleaseScanFile();
  // A value of the scratch image as text, empty when it has none.
  std::string ScanFileValue(const TDicomTag& Tag) const;
  // A name ending in bdt or rtf: a report, never read as an image
  // (QVFolderFiles::isReportName).
  static bool IsReportFile(const std::string& Path);
  // The folder's content.xml: image rows (PR and ST skipped) and report rows. The
  // index is parsed and its files looked at on a worker while messages are processed
  // here (the close stops it). Each entry's file is found by QVFolderFiles::fileOf. An
  // entry of the viewer's own index is taken only while its file has the stamp the entry
  // keeps (a gone file gives its row all the same: it is shown as missing); an image or
  // report file changed since gives no row, the reports give none either, and the result
  // is kRowsStale: the folder is to be read file by file. kRowsCut for an index that the
  // XML reader could not read to its end: no row of it is taken, the folder is to be read
  // file by file. kRowsCannotRead when there is none or it cannot be read (or the reading
  // was stopped); rows made before an error stay. An entry that names no patient (neither
  // name nor Patient ID) vouches for none: its file, where it is there, is read as the
  // file scan reads it for its row.
  // An index that gives no image row adds no row and gives kRowsNoImage: it counts as
  // none. Of the viewer's own index that is read whole, the files of the folder that it
  // neither lists nor records as looked at (with the stamp they have) are kept in
  // UnlistedFiles. Flag is not used.
  int32_t ReadContentXml(const std::string& Folder, bool Flag);
  // The files (full paths, in the order of their names) that an index counts of the
  // folder of the last index read and that the viewer's own content.xml there does not
  // list; empty after another writer's index, a content.inv, or an index not read whole.
  const std::vector<std::string>& UnlistedFiles() const { return FUnlisted; }
  // The viewer's own index read last, whole and fitting its files, has entries of an
  // earlier form (without the full stamp of their files): it wants to be written anew.
  bool WantsStamps() const { return FWantsStamps; }
  // The folder's content.inv (Windows-1252 text): image rows up to the report
  // line, which ends the reading and adds a report row unless NoReports is
  // set. A record that names no patient (neither name nor Patient ID) gets the row of
  // its file's header, where the file can be read. kRowsCannotRead when there is none,
  // it cannot be read or its first line is not a number; kRowsCut, with no row, when it
  // holds fewer lines than its count or its last line has no line end.
  int32_t ReadContentInv(const std::string& Folder, bool NoReports);

  // The file of a row as the tables tell files apart: its real path, with links
  // resolved ("/a/./b//c" is "/a/b/c"; a link to /a/b names its files /a/b/...).
  static std::string FileKey(const TIndexRow& Row);
  // Every file and every image once. Drops the rows whose file Listed holds already:
  // the same file (by FileKey) as a listed row or copy whose file is still there, that
  // is, has its stamp or, replaced since, its digest. A file that names another patient
  // or image (TFileIdentity) than the listed row is another file whatever its stamp: the
  // row is kept, and the listed row's file (or copy) there counts as replaced. Rows whose Series and SOP Instance
  // UID another row (listed or new) has as well are told apart by the digests of their
  // files, which are read once, on a worker thread while Pump runs here (it may process
  // messages; false stops the reading, and rows without a digest stay as their own): a
  // row of the same digest as one whose file is there becomes its copy and is dropped;
  // one of the digest recorded for a listed row whose file is gone, in the same series
  // item of the browser, takes that row's place; any other stays. A row whose own file
  // is missing is dropped when its image is listed. Kept rows record their stamps.
  static void DropListedFiles(TIndexRowTable& Rows, TIndexRowTable& Listed,
                              const std::function<bool()>& Pump = nullptr);
  // The row's file is there: its own, or a copy that still holds the row's digest, which
  // then takes its place (its own stays among the copies, as a medium may come back). A
  // file replaced since it was listed, or found to name others, is read for its digest. False when neither is: a
  // file at the row's path is another one.
  static bool HasItsFile(TIndexRow& Row);
  // The file at Path was deleted: each row of it takes a copy that still holds its
  // image, or leaves Rows; no row keeps Path as a copy. Paths are compared case-blind.
  static void RemoveDeletedFile(TIndexRowTable& Rows, const std::string& Path);

  // The order of the row tables: negative, 0 or positive.
  static int CompareIndexRows(const TIndexRow& A, const TIndexRow& B);
  // The key that CompareIndexRows compares, character by character.
  static std::string SortKey(const TIndexRow& Row);
  // Sorts the rows stably in the order of CompareIndexRows, each row's key made once (made
  // for every comparison, the keys of a large table held the window for a good part of a
  // second); a table in order already keeps its rows where they are. With a Pump, the
  // rows are taken out of the table and sorted on a worker thread while Pump runs here
  // (RunPumped): the table stands empty meanwhile, and rows that messages add to it
  // meanwhile are sorted in with them.
  static void SortRows(TIndexRowTable& Rows, const std::function<bool()>& Pump = nullptr);
  // Text with Pad put in front once for every character it is shorter than Width.
  static std::string PadLeft(const std::string& Text, const std::string& Pad, int Width);
  // The number after the last '.' of the trimmed UID that is neither its first
  // nor its last character (leading digits only); 0 without one.
  static int32_t SeriesNumberFromUid(const std::string& Uid);
  // The trimmed text between the first and the second '^' of the whole name
  // goes into GivenName (at most 64 bytes) when it is not empty.
  static void FillGivenName(const std::string& WholeName, std::string& GivenName);
  // The ";;;" separators of a record as the fields are split at them: found
  // from left to right, no character counted twice (";;;;;;" holds two).
  static int32_t CountInvSeparators(const std::string& Line);
  // A date of an index as dd.mm.yyyy (shownDateText); a text that is no date stays.
  static std::string IndexDate(const std::string& Date);
  // Column 2 of an image row, one form for the file scan and content.xml: the shown
  // study date, then "§" and the Study Instance UID when there is one, so that the
  // browser's study item is one study.
  static std::string StudyDateColumn(const std::string& ShownDate, const std::string& StudyUid);
  // The caption of a patient's rows, whatever reader made them: the whole name as the
  // file or index gives it ("Family^Given^Middle", every component kept), trimmed and
  // without empty components at its end; "UNKNOWN" for a name that is empty.
  static std::string PatientCaption(const std::string& WholeName);

  // Decides the patient of each report row of a folder whose image rows are given: a
  // row that carries a Patient ID or Study UID was filed by its index, under the patient
  // it names; any other goes to the patient of the folder that QVReportPatient's rule
  // finds for it, or to nobody.
  static void FileReports(TIndexRowTable& Reports, TIndexRowTable::const_iterator FirstImage,
                          TIndexRowTable::const_iterator EndImage);
  // The report files (full paths) of a folder that takes no index, filed in memory as its
  // content.xml would file them: each row gives the patient that its file names, and
  // FileReports finds its patient among the image rows from FirstImage on (the folder's).
  void AddReportFiles(const std::vector<std::string>& Paths, size_t FirstImage);
  // Report rows whose files changed since they were filed (another report may have been
  // written over one): each is filed anew as AddReportFiles files a new file, among the
  // image rows of Images in its folder.
  static void RefileChangedReports(TIndexRowTable& Reports, const TIndexRowTable& Images);

private:
  // A report row, unless the report table lists its file already: an index read
  // again adds no second copy of its reports. A report file replaced since it was
  // listed takes the place of its row.
  void AddReportRow(TIndexRow Row);
  // FirstImage: the position in the image table of the index's first image row.
  bool ReadInvLine(const std::string& Folder, std::string Line, bool NoReports, TCaseBlindFolders& Files,
                   size_t FirstImage);

  TIndexRowTable& FImages;
  TIndexRowTable& FReports;
  TImageStore* FStore = nullptr;
  const TRenderLibTable* FLib = nullptr;
  TBrowserThumbnail* FThumbnails = nullptr;
  std::vector<std::string> FUnlisted;
  bool FWantsStamps = false;
};
