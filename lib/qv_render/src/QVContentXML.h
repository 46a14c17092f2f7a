#pragma once
#include "TQVString.h"
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class IQVDataset;
class QVContentDICOM;
class QVContentReport;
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
  // matches the mask (not recursive). Failing files get no entry; a failing save
  // leaves no file; neither is reported. An index that would list no image is
  // not written. An index that this system wrote before (its entries keep the
  // stamps of their files) is replaced: the new one lists the files as they are now,
  // and keeps the entries of files that are gone, so that they are still shown as
  // missing, also when it cannot be read to its end; an entry of it whose file has the
  // stamp it keeps is taken as it is, without reading the file again; another writer's index that
  // cannot be read to its end is left as it is, and nothing is written. GoOn, when
  // given, is asked before each file: false ends the build, and nothing is written.
  void buildIndex(const TQVString& folder, const TQVString& mask, const std::function<bool()>& goOn = nullptr);
  // Writes the entry for one file at the cursor of its kind (.rtf and .bdt in any
  // case are reports, every other file DICOM) and advances that cursor. Throws
  // what reading the file or writing the entry throws; the cursor then stays.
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

private:
  // Holds a new empty document for the path, which a save writes over the file there.
  void create(const TQVString& path);
  // addFile with its error traced and dropped.
  void addFileEntry(const TQVString& path);
  // An entry read before, written at the dicom cursor; an error is traced and dropped.
  void writeEntry(QVContentDICOM& entry);
  // The held document is an index this system wrote (it carries the system's mark before
  // its root, or its entries keep the stamps of their files, as those of an earlier
  // form do); Gone receives its dicom entries whose files in the folder are gone, Fitting
  // those whose files have their stamps, by file name. Resets the dicom cursor.
  bool isOwnIndex(const std::string& folder, std::vector<std::unique_ptr<QVContentDICOM>>& gone,
                  std::map<std::string, std::unique_ptr<QVContentDICOM>>& fitting);
  // The document has a dicom entry; resets the dicom cursor.
  bool listsImage();
  std::unique_ptr<QVContentDICOM> readDICOM();
  std::unique_ptr<QVContentReport> readReport();

  std::unique_ptr<IQVDataset> m_pDataset;
  int m_nDicomCursor = 0;
  int m_nReportCursor = 0;
  // The iteration of the kind has returned null.
  bool m_bDicomEnded = false;
  bool m_bReportEnded = false;
};

// The value routines of the entries: one text at one address of the index.
// Control characters that XML cannot hold are written as '?'.
void writeTextValue(IQVDataset* dataset, const QVTagAddress& address, const TQVString& value);
// False, with value unchanged, when nothing is at the address.
bool readTextValue(IQVDataset* dataset, const QVTagAddress& address, TQVString& value);

// From the last '.' of the name on, in lower case; empty without a dot.
TQVString fileExtension(const TQVString& name);

// True for a name that stays inside its folder: not empty, not "." or "..", and
// without '/', '\' or ':'.
bool isBareFileName(const TQVString& name);
