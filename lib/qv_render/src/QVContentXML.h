#pragma once
#include "QVEntryFile.h"
#include "TQVString.h"
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class IQVDataset;
class QVContentDICOM;
class QVContentReport;
class QVFolderFiles;
class QVTagAddress;

// The content index of one folder: content.xml, with one "dicom" entry per DICOM
// file and one "report" entry per report file of the folder. Readers open the
// file and walk the entries; writers open it, add files and save, or let
// buildIndex do all of that for a folder.
class QVContentXML {
public:
  QVContentXML();
  QVContentXML(const QVContentXML&) = delete;
  QVContentXML& operator=(const QVContentXML&) = delete;
  // Releases the document without saving it.
  ~QVContentXML();

  // Holds a document for the path, loaded from the file when it exists. The file
  // is looked up without regard to case (CONTENT.XML on a medium), and the name
  // found is the one loaded and saved. Both cursors start at 0.
  void open(const TQVString& path);
  // The held document is whole: made here, or its file read to the end. An index cut
  // short (a copy broken off, a full disc) holds only the entries before the cut.
  bool isWhole() const;
  // The held document carries the mark that this system puts before the root of every
  // index it writes. An index of an earlier form is known as its own by the stamps its
  // entries keep (QVContentDICOM::fileState).
  bool hasOwnMark() const;
  // Writes folder/content.xml with one entry per readable file of the folder that
  // matches the mask (not recursive), the files as QVFolderFiles counts them. A file
  // that gives no entry (no DICOM image, or a name that is a report's without its
  // extension) is recorded with its stamp as an "other" entry, so that a reader knows it
  // as looked at; a failing save leaves no file; neither is reported. An index that would
  // list no image is not written. An index that this system wrote before (its entries
  // keep the stamps of their files) is replaced: the new one lists the files as they are
  // now; an entry or record of it whose file (QVFolderFiles::fileOf) has the stamp it
  // keeps is taken as it is, without reading the file again; an entry whose file is gone,
  // or is another one that matches its name only without regard to case, stays, so that
  // it is still shown as missing, unless a file read anew (not one that has its own
  // entry's stamp) holds its patient and image (QVImageIdentity); this also when the index
  // cannot be read to its end. Another writer's index that cannot be read to its end is
  // left as it is, and nothing is written. GoOn, when given, is asked before each file:
  // false ends the build, and nothing is written.
  void buildIndex(const TQVString& folder, const TQVString& mask, const std::function<bool()>& goOn = nullptr);
  // Writes the entry for one file at the cursor of its kind (.rtf and .bdt in any
  // case are reports, every other file DICOM but a name that ends in the letters of a
  // report, which throws) and advances that cursor. Throws what reading the file or
  // writing the entry throws; the cursor then stays.
  void addFile(const TQVString& path);
  // Writes the document to the file it was opened for.
  void save();

  // Entries in document order, up to the first position without patient/name;
  // after that every next-call gives null. Entries whose file name is not a bare
  // name are skipped. Null before open.
  std::unique_ptr<QVContentDICOM> getFirstDICOM();
  std::unique_ptr<QVContentDICOM> getNextDICOM();
  std::unique_ptr<QVContentReport> getFirstReport();
  std::unique_ptr<QVContentReport> getNextReport();
  // The files that the index records as looked at without an entry ("other" entries of
  // this system), in document order up to the first without a name.
  std::vector<QVEntryFile> getOtherFiles();

  // An entry of the held index with the file it stands for in the folder.
  template <class Entry>
  struct Filed {
    Entry entry;
    std::string file;          // the name of its file (QVFolderFiles::fileOf); empty for none
    QVEntryFile::State state;  // what that file is to the entry
  };
  struct Entries {
    std::vector<Filed<std::unique_ptr<QVContentDICOM>>> images;
    std::vector<Filed<std::unique_ptr<QVContentReport>>> reports;
    std::vector<Filed<QVEntryFile>> others;
    // The index carries the system's mark, or an entry of it keeps a stamp: it is this
    // system's own.
    bool own = false;
    // Every entry was read: no error, and GoOn never said false.
    bool complete = true;
  };
  // Every entry of the held index, each with its file in the folder of Files. The names of
  // the index are given to Files first, so that a file that an entry names exactly is never
  // another entry's. GoOn, when given, is asked before each entry: false ends the reading.
  // An error ends it too; the entries read before it are kept. Resets the cursors.
  Entries readEntries(QVFolderFiles& files, const std::function<bool()>& goOn = nullptr);

private:
  // Holds a new empty document for the path, which a save writes over the file there.
  void create(const TQVString& path);
  // What an index of this system that a build replaces holds.
  struct Replaced;
  // addFile with its error traced and dropped.
  void addFileEntry(const TQVString& path);
  // An entry read before, written at the dicom cursor; false, with the error traced, when
  // it cannot be written.
  bool writeEntry(QVContentDICOM& entry);
  // A file looked at without an entry, written at the other cursor.
  void writeOther(const QVEntryFile& file);
  // The held document is an index this system wrote (readEntries); Old receives what it
  // holds for the files of the folder. Resets the cursors.
  bool readReplaced(QVFolderFiles& files, Replaced& old);
  // The document has a dicom entry; resets the dicom cursor.
  bool listsImage();
  std::unique_ptr<QVContentDICOM> readDICOM();
  std::unique_ptr<QVContentReport> readReport();

  std::unique_ptr<IQVDataset> m_pDataset;
  int m_nDicomCursor = 0;
  int m_nReportCursor = 0;
  int m_nOtherCursor = 0;
  // The iteration of the kind has returned null.
  bool m_bDicomEnded = false;
  bool m_bReportEnded = false;
};

// The value routines of the entries: one text at one address of the index.
// Control characters that XML cannot hold are written as '?'.
void writeTextValue(IQVDataset* dataset, const QVTagAddress& address, const TQVString& value);
// False, with value unchanged, when nothing is at the address.
bool readTextValue(IQVDataset* dataset, const QVTagAddress& address, TQVString& value);
// The text that readTextValue gives back for a value that writeTextValue wrote: bytes
// that are no UTF-8 as Latin-1, control characters as '?', without the blanks, tabs and
// line ends around it.
TQVString readBackText(const TQVString& value);

// True for a name that stays inside its folder: not empty, not "." or "..", and
// without '/', '\' or ':'.
bool isBareFileName(const TQVString& name);
