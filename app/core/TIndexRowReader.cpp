#include "TIndexRowReader.h"

#include "CoreText.h"
#include "DicomTags.h"
#include "Folders.h"
#include "Guarded.h"
#include "MediumFiles.h"
#include "QVContentDICOM.h"
#include "QVContentReport.h"
#include "QVContentXML.h"
#include "QVDateText.h"
#include "QVEntryFile.h"
#include "QVFolderFiles.h"
#include "QVReportPatient.h"
#include "QVTempNames.h"
#include "StoreFile.h"
#include "SysUtils.h"
#include "TApplication.h"
#include "TBrowserRow.h"
#include "TBrowserThumbnail.h"
#include "TImageStore.h"
#include "TPumpedWork.h"
#include "TRenderLibTable.h"
#include "TStringList.h"
#include "CoreFlags.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int32_t IndexRowNumber = 1;
int32_t ScanRowNumber = 1;

namespace {

// An index entry of one of the program's temporary files (an index written while a
// download was under way) names no file of the medium.
bool namesTempFile(const std::string& Relative) {
  const size_t slash = Relative.find_last_of("\\/");
  return QVTempNames::isTempName(slash == std::string::npos ? Relative : Relative.substr(slash + 1));
}

constexpr char kSection[] = "\xC2\xA7";  // "§"
constexpr char kInvSeparator[] = ";;;";
constexpr size_t kInvFields = 14;
// Fields of a content.inv record that the reader looks at.
constexpr int kInvPatientName = 0;
constexpr int kInvPatientId = 1;
constexpr int kInvStudyDate = 2;
constexpr int kInvFileName = 5;
constexpr int kInvBirthDate = 6;
constexpr int kInvModality = 7;
constexpr int kInvStudyDescription = 9;
constexpr int kInvSopInstanceUid = 10;
constexpr int kInvSeriesInstanceUid = 13;
constexpr size_t kGivenNameBytes = 64;
constexpr int32_t kQueryCapacity = 119;
constexpr size_t kLongDescription = 10;

// Every entry null: the calls fail as with a library that is not loaded.
const TRenderLibTable NoLibrary;

// Characters pos .. pos + count - 1 (from 0), as far as the text reaches.
std::string part(const std::string& text, size_t pos, size_t count) {
  return pos < text.size() ? text.substr(pos, count) : std::string();
}

size_t utf8Length(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

int32_t absolute(int32_t value) { return value == INT32_MIN ? INT32_MAX : std::abs(value); }

// Decimal digits and never an exponent: a whole number without decimals (so
// 100000 sorts after 99999), a fraction in its shortest form.
std::string numberText(float value) {
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return error == std::errc() ? std::string(text, end) : std::string("0");
}

bool isSkippedModality(const std::string& modality) {
  const std::string m = UpperCase(modality);
  return m == "PR" || m == "ST";
}

std::string upperAscii(std::string key) {
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

// The part of the sort key that the rows of one series share.
std::string seriesSortKey(const TIndexRow& row) {
  const std::string& date = row.Column(IndexColumn::StudyDate);
  std::string scout = row.Column(IndexColumn::IsScout);
  for (char& c : scout)
    if (c == '0') c = 'x';
  return upperAscii(row.Column(IndexColumn::PatientName) + part(date, 6, 4) + part(date, 3, 2) + part(date, 0, 2) +
                    row.Column(IndexColumn::Modality) + scout +
                    TIndexRowReader::PadLeft(row.Column(IndexColumn::SeriesInstanceUid), "0", 10));
}

std::string imageSortKey(const TIndexRow& row) {
  return upperAscii(TIndexRowReader::PadLeft(row.Column(IndexColumn::ImageNumber), "0", 10));
}

std::string sortKey(const TIndexRow& row) { return seriesSortKey(row) + imageSortKey(row); }

// Where the separators of a content.inv record begin, found from left to
// right; the characters of one are never part of the next.
std::vector<size_t> invSeparators(const std::string& line) {
  std::vector<size_t> separators;
  for (size_t p = line.find(kInvSeparator); p != std::string::npos; p = line.find(kInvSeparator, p + 3))
    separators.push_back(p);
  return separators;
}

// The fields of a content.inv record: fields 0 to 11 end at the first twelve
// separators, field 13 follows the last one and field 12 lies between; text
// after the last separator of a shorter record is lost.
std::array<std::string, kInvFields> invFields(const std::string& line) {
  std::array<std::string, kInvFields> fields;
  const std::vector<size_t> separators = invSeparators(line);
  size_t start = 0;
  for (size_t k = 0; k < separators.size() && k < kInvFields - 2; ++k) {
    fields[k] = line.substr(start, separators[k] - start);
    start = separators[k] + 3;
  }
  if (separators.size() >= kInvFields - 1) {
    const size_t last = separators.back();
    fields[12] = line.substr(start, last - start);
    fields[13] = line.substr(last + 3);
  }
  return fields;
}

// Fields 0 to 9 of a content.inv record stand in the columns of their number: the name
// as every caption, the dates as every date of an index (the study date before its "§"
// part).
TIndexRow invRow(const std::array<std::string, kInvFields>& fields, const std::string& path, int32_t number) {
  TIndexRow row;
  for (int c = 0; c <= kInvStudyDescription; ++c) row.Column(c) = fields[static_cast<size_t>(c)];
  row.Caption = TIndexRowReader::PatientCaption(row.Caption);
  std::string& studyDate = row.Column(IndexColumn::StudyDate);
  const size_t section = studyDate.find(kSection);
  studyDate = TIndexRowReader::IndexDate(studyDate.substr(0, section)) +
              (section == std::string::npos ? std::string() : studyDate.substr(section));
  row.Column(IndexColumn::BirthDate) = TIndexRowReader::IndexDate(row.Column(IndexColumn::BirthDate));
  row.Column(IndexColumn::FileName) = path;
  row.Column(IndexColumn::RowNumber) = std::to_string(number);
  return row;
}

// A report row has no SOP instance, series description or scout flag.
void markUnknownReportColumns(TIndexRow& row) {
  row.Column(IndexColumn::SopInstanceUid) = "UN";
  row.Column(IndexColumn::SeriesDescription) = "UN";
  row.Column(IndexColumn::IsScout) = "UN";
}

// The row of a content.xml report entry, or of a report file's own entry, whose file is
// at the path: the patient and study that the entry gives.
TIndexRow reportRow(const QVContentReport& entry, std::string path) {
  TIndexRow row;
  row.Caption = entry.getPatientName();
  row.Column(IndexColumn::PatientId) = entry.getPatientID();
  row.Column(IndexColumn::StudyDate) = TIndexRowReader::IndexDate(entry.getStudyDate());
  row.Column(IndexColumn::SeriesNumber) = "1";
  row.Column(IndexColumn::ImageNumber) = "1";
  row.Column(IndexColumn::FileName) = std::move(path);
  row.Column(IndexColumn::BirthDate) = TIndexRowReader::IndexDate(entry.getPatientBirthDate());
  row.Column(IndexColumn::Modality) = "UN";
  row.Column(IndexColumn::Sex) = entry.getPatientSex();
  row.Column(IndexColumn::StudyDescription) = entry.getStudyDescription();
  markUnknownReportColumns(row);
  row.Patient.StudyUid = Trim(entry.getStudyInstanceUID());
  row.Identity = TFileIdentity::OfIndex(false, entry.getPatientName(), entry.getPatientID(),
                                        entry.getPatientBirthDate(), std::string(), std::string(), std::string());
  return row;
}

// Report rows take the running number in columns 10 and 14.
void numberReportRows(TIndexRowTable& rows) {
  for (TIndexRow& row : rows) {
    row.Column(IndexColumn::RowNumber) = std::to_string(IndexRowNumber);
    row.Column(IndexColumn::SeriesInstanceUid) = std::to_string(IndexRowNumber++);
  }
}

// The library answers that the file has no pixel data element; a library that
// cannot tell keeps the file.
bool hasNoPixelData(const TRenderLibTable& lib, TDatasetHandle* file) {
  int16_t status = RL_OK;
  guarded([&] {
    char unused[1] = {};
    status = lib.P_GetDOString(file, DicomTag::PixelData.Group, DicomTag::PixelData.Element, unused, sizeof unused);
  });
  return status == RL_ERR_ABSENT;
}

bool readFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The real paths of files, with links resolved; each folder is resolved once.
class TRealPaths {
public:
  std::string Of(const std::string& Path) {
    namespace fs = std::filesystem;
    const fs::path path = fs::path(Path).lexically_normal();
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(path, error))) return real(path);
    auto folder = FFolders.try_emplace(path.parent_path().string());
    if (folder.second) folder.first->second = real(path.parent_path());
    return (fs::path(folder.first->second) / path.filename()).string();
  }

private:
  // A path that cannot be resolved stays as it is written.
  static std::string real(const std::filesystem::path& Path) {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(Path, error);
    return error ? Path.string() : resolved.string();
  }
  std::unordered_map<std::string, std::string> FFolders;
};

// An image row's image within its series: Series and SOP Instance UID; empty for a row
// without SOP Instance UID and for a report row ("UN").
std::string imageKey(const TIndexRow& Row) {
  const std::string sop = Trim(Row.Column(IndexColumn::SopInstanceUid));
  if (sop.empty() || sop == "UN") return std::string();
  return Trim(Row.Column(IndexColumn::SeriesInstanceUid)) + '\n' + sop;
}

// The file at the path is the one that was stamped, or holds the digest; with Read, a
// file replaced since is read for its digest unless that is kept. The stamp follows a
// replaced file of the same digest. A file known to be another one (Replaced: it named
// another patient or image) counts by its digest alone, and is the row's again when it
// holds it.
bool holds(const std::string& path, TFileStamp& stamp, const TFileDigest& digest, bool read, bool& replaced) {
  const TFileStamp now = TFileStamp::Of(path);
  if (!now.Known) return false;
  // Listed while its file was missing: the file that came is taken.
  if (!replaced && (!stamp.Known || now == stamp)) return true;
  if (!digest.Known || (read ? TFileDigest::Of(path) : TFileDigest::Kept(now)) != digest) return false;
  stamp = now;
  replaced = false;
  return true;
}

// The row's own file or a copy is there (the copy then takes its place); false when
// neither is.
bool findFile(TIndexRow& row, bool read) {
  std::string& file = row.Column(IndexColumn::FileName);
  if (holds(file, row.Stamp, row.Digest, read, row.FileReplaced)) return true;
  for (TFileCopy& copy : row.Copies)
    if (holds(copy.Path, copy.Stamp, row.Digest, read, copy.Replaced)) {
      std::swap(file, copy.Path);
      std::swap(row.Stamp, copy.Stamp);
      std::swap(row.FileReplaced, copy.Replaced);
      return true;
    }
  return false;
}

// Both rows fall into one series item of the browser: of one patient item, where the
// browser has taken them, and of one key.
bool sameSeriesItem(const TIndexRow& a, const TIndexRow& b) {
  return a.BrowserPatient == b.BrowserPatient &&
         TBrowserRow(a).SeriesPrefixLower() == TBrowserRow(b).SeriesPrefixLower();
}

}  // namespace

TIndexRowReader::TIndexRowReader(TIndexRowTable& Images, TIndexRowTable& Reports)
    : FImages(Images), FReports(Reports) {}

void TIndexRowReader::Attach(TImageStore* Store, const TRenderLibTable* RenderLib, TBrowserThumbnail* Thumbnails) {
  FStore = Store;
  FLib = RenderLib;
  FThumbnails = Thumbnails;
}

// ---- one file ------------------------------------------------------------------

bool TIndexRowReader::IsReportFile(const std::string& Path) { return QVFolderFiles::isReportName(Path); }

int32_t TIndexRowReader::AddFileToList(const std::string& Path, uint64_t& Size) {
  if (IsReportFile(Path)) return kRowsOk;
  const int32_t read = ReadScanFile(Path, Size);
  if (read == kRowsNotDicom) return kRowsOk;
  return read == kRowsOk ? AddScannedFile(Path) : read;
}

int32_t TIndexRowReader::ReadScanFile(const std::string& Path, uint64_t& Size) {
  if (IsReportFile(Path)) return kRowsCannotRead;
  if (!FStore) return kRowsNoMemory;
  uint64_t size = 0;
  const int32_t read = ReadFileIntoStore(*FStore, 0, 0, Path, size, true);
  if (read == kStoreFileNotDicom) return kRowsNotDicom;
  if (read != kStoreFileOk) return read;
  Size = size;
  return kRowsOk;
}

std::string TIndexRowReader::ScanFileValue(const TDicomTag& Tag) const {
  // Cleared for every file: a value the file lacks stays empty.
  std::string text;
  if (!FStore) return text;
  const TRenderLibTable& lib = FLib ? *FLib : NoLibrary;
  guarded([&] {
    char buffer[kQueryCapacity + 1] = {};
    if (lib.P_GetDOString(FStore->FileMemory(0, 0), Tag.Group, Tag.Element, buffer, kQueryCapacity) >= 0)
      text = FixedText(buffer, sizeof buffer);
  });
  return text;
}

void TIndexRowReader::ReleaseScanFile() {
  if (!FStore) return;
  const TRenderLibTable& lib = FLib ? *FLib : NoLibrary;
  guarded([&] { lib.P_FreeOffisDataset(FStore->FileMemory(0, 0)); });
  FStore->ReleaseFileMemory(0, 0);
}

int32_t TIndexRowReader::AddScannedFile(const std::string& Path) {
  if (!FStore) return kRowsNoMemory;
  const TRenderLibTable& lib = FLib ? *FLib : NoLibrary;
  TDatasetHandle* file = FStore->FileMemory(0, 0);
  THeaderInfo scratch{};
  THeaderInfo* header = FStore->HeaderInfos(0, 0);
  if (!header) header = &scratch;
  *header = THeaderInfo{};

  guarded([&] { lib.P_GetDOImVrLittleEndian(file); });
  int16_t parsed = RL_OK;
  guarded([&] { parsed = lib.P_GetDOHeaderInfoEx(file, header, 0); });
  // A file the library reads as no DICOM data, or one without pixel data (a
  // header alone, a presentation state), is no image of the folder.
  if (parsed == RL_ERR_NOT_DICOM || hasNoPixelData(lib, file)) {
    ReleaseScanFile();
    *header = THeaderInfo{};
    return kRowsOk;
  }
  const TFileIdentity identity = TFileIdentity::Read(lib, file);
  const std::string& sopUid = identity.SopUid;
  const std::string description = ScanFileValue(DicomTag::SeriesDescription);
  const std::string bodyPart = ScanFileValue(DicomTag::BodyPartExamined);
  const std::string& studyUid = identity.StudyUid;
  const std::string seriesNumberText = ScanFileValue(DicomTag::SeriesNumber);
  const std::string& seriesUid = identity.SeriesUid;
  bool scout = false;
  guarded([&] { scout = lib.P_IsScout(file) == 1; });

  const std::string familyName = FixedText(header->LastName, sizeof header->LastName);
  std::string givenName = FixedText(header->FirstName, sizeof header->FirstName);
  if (givenName.empty()) FillGivenName(FixedText(header->PatientName, sizeof header->PatientName), givenName);

  int32_t seriesNumber = LeadingInt32(seriesNumberText, true);
  if (seriesNumber == 0) seriesNumber = SeriesNumberFromUid(seriesUid);
  if (seriesNumber == 0) seriesNumber = 999;
  seriesNumber = absolute(seriesNumber);

  float imageNumber = std::fabs(header->ImageNumber);
  if (!std::isfinite(imageNumber)) imageNumber = 0;
  header->ImageNumber = imageNumber;

  TIndexRow row;
  const bool named = !familyName.empty() || !givenName.empty();
  // The whole name, as the index gives it: one caption for the patient, whether its rows
  // come from files or from an index.
  row.Caption = PatientCaption(identity.Known ? identity.PatientName : std::string());
  row.Column(IndexColumn::PatientId) = FixedText(header->PatientID, sizeof header->PatientID);
  row.Column(IndexColumn::StudyDate) = StudyDateColumn(FixedText(header->StudyDate, sizeof header->StudyDate), studyUid);
  row.Column(IndexColumn::SeriesNumber) = std::to_string(seriesNumber);
  row.Column(IndexColumn::ImageNumber) = numberText(imageNumber);
  row.Column(IndexColumn::FileName) = Path;
  row.Column(IndexColumn::BirthDate) = FixedText(header->BirthDate, sizeof header->BirthDate);
  row.Column(IndexColumn::Modality) = FixedText(header->Modality, sizeof header->Modality);
  row.Column(IndexColumn::Sex) = FixedText(header->Sex, sizeof header->Sex);
  row.Column(IndexColumn::StudyDescription) = FixedText(header->StudyDescription, sizeof header->StudyDescription);
  row.Column(IndexColumn::RowNumber) = std::to_string(ScanRowNumber++);
  row.Column(IndexColumn::SopInstanceUid) = sopUid;
  if (named) {
    row.Column(IndexColumn::SeriesDescription) =
        utf8Length(description) > kLongDescription ? description : description + " " + bodyPart;
    row.Column(IndexColumn::IsScout) = scout ? "1" : "0";
  } else {
    row.Column(IndexColumn::SeriesDescription) = "0";
    row.Column(IndexColumn::IsScout) = "0";
  }
  row.Column(IndexColumn::SeriesInstanceUid) = seriesUid;
  row.Identity = identity;
  // Drawn last: a read-only folder keeps only the picture of the first row of each
  // series item of the browser (each image of a CR, DX or XA is one).
  if (FThumbnails) {
    const std::string series = TBrowserRow(row).SeriesPrefixLower();
    guarded([&] { FThumbnails->CreateThumbnail(Path, scout, *header, series, imageSortKey(row)); });
  }
  ReleaseScanFile();
  FImages.push_back(std::move(row));

  *header = THeaderInfo{};
  return kRowsOk;
}

// ---- content.xml ---------------------------------------------------------------

int32_t TIndexRowReader::ReadContentXml(const std::string& Folder, bool) {
  // The folder's files as the index counts them, and the file of each of its entries.
  QVFolderFiles files(Folder);
  const std::string indexName = files.fileOf("content.xml");
  const std::string index = indexName.empty() ? std::string() : files.pathOf(indexName);
  if (index.empty() || !CanOpenFile(index)) return kRowsCannotRead;
  // The index is parsed, the file of each image entry looked at and the rows made on a
  // worker while the window goes on; they are numbered and taken here.
  // Entries that name no patient, whose files are there: the files' headers decide their rows.
  TIndexRowTable images, reports, byHeader;
  bool complete = false, stale = false, cut = false, dated = false;
  FUnlisted.clear();
  FWantsStamps = false;
  RunPumped(
      [&](const std::atomic<bool>& Stop) {
        QVContentXML xml;
        xml.open(index);
        // Cut short: the entries after the cut are unknown, so none is taken.
        if (!xml.isWhole()) {
          cut = true;
          return;
        }
        // Each entry with its file, every name of the index known before any is looked up.
        QVContentXML::Entries entries = xml.readEntries(files, [&] { return !Stop; });
        // The file of an entry, or the path of its name where it has none; the files found
        // are listed. An entry of an earlier form whose file fits what it keeps, or, keeping
        // no stamp in the viewer's own index, is there: the index wants the full stamps.
        std::unordered_set<std::string> listed;
        const auto pathOf = [&](const std::string& file, const QVEntryFile& entry, QVEntryFile::State state) {
          dated = dated || state == QVEntryFile::State::Dated ||
                  (state == QVEntryFile::State::Unstamped && !file.empty());
          if (file.empty()) return PathInFolder(Folder, entry.getName());
          listed.insert(files.pathOf(file));
          return files.pathOf(file);
        };
        for (const auto& image : entries.images) {
          const QVContentDICOM* entry = image.entry.get();
          std::string path = pathOf(image.file, entry->getFile(), image.state);
          if (isSkippedModality(entry->getModality()) || namesTempFile(entry->getFileName())) continue;
          // An entry whose file is no longer the one it was made from gives no row; nor
          // does the index's filing of its reports count then.
          if (image.state == QVEntryFile::State::Changed) {
            stale = true;
            continue;
          }
          TIndexRow row;
          row.Caption = PatientCaption(entry->getPatientName());
          row.Column(IndexColumn::PatientId) = entry->getPatientID();
          row.Column(IndexColumn::StudyDate) =
              StudyDateColumn(IndexDate(entry->getStudyDate()), entry->getStudyInstanceUID());
          row.Column(IndexColumn::SeriesNumber) = entry->getSeriesNumber();
          row.Column(IndexColumn::ImageNumber) = entry->getImageNumber();
          row.Column(IndexColumn::FileName) = std::move(path);
          row.Column(IndexColumn::BirthDate) = IndexDate(entry->getPatientBirthDate());
          row.Column(IndexColumn::Modality) = entry->getModality();
          row.Column(IndexColumn::Sex) = entry->getPatientSex();
          row.Column(IndexColumn::StudyDescription) = entry->getStudyDescription();
          row.Column(IndexColumn::SopInstanceUid) = entry->getSOPInstanceUID();
          row.Column(IndexColumn::SeriesDescription) = entry->getSeriesDescription();
          row.Column(IndexColumn::IsScout) = entry->getScout();
          row.Column(IndexColumn::SeriesInstanceUid) = entry->getSeriesInstanceUID();
          // An entry of the viewer's own was made from the file, and gives every field as
          // the file does; another writer may leave out any of them: what it does not
          // fill is unknown.
          row.Identity = TFileIdentity{entry->identity()};
          // One that names no patient: the file's header decides its row, where it is there.
          const bool byItsHeader =
              !row.Identity.namesPatient() && TFileStamp::Of(row.Column(IndexColumn::FileName)).Known;
          (byItsHeader ? byHeader : images).push_back(std::move(row));
        }
        for (const auto& report : entries.reports) {
          if (stale) break;
          const QVContentReport* entry = report.entry.get();
          std::string path = pathOf(report.file, entry->getFile(), report.state);
          if (namesTempFile(entry->getFileName())) continue;
          // A report changed since it was filed may name another patient: it is filed anew.
          if (report.state == QVEntryFile::State::Changed) {
            stale = true;
            break;
          }
          reports.push_back(reportRow(*entry, std::move(path)));
        }
        // Files looked at before without an entry count as listed while they are the same.
        for (const auto& other : entries.others)
          if (other.state == QVEntryFile::State::Fits || other.state == QVEntryFile::State::Dated)
            pathOf(other.file, other.entry, other.state);
        complete = entries.complete && !Stop;
        // The viewer's own index never stands for the folder: the files it does not list
        // (copied in since it was written) are the caller's to read.
        if (entries.own && complete && !stale) {
          for (const std::string& name : files.indexFiles())
            if (!listed.count(files.pathOf(name))) FUnlisted.push_back(files.pathOf(name));
          FWantsStamps = dated;
        }
      },
      PumpScanMessages);

  if (cut) return kRowsCut;
  // Read as the file scan reads a file; a file that cannot be read keeps the entry's row,
  // which shows no image (it names nobody).
  TIndexRowTable decided;
  for (TIndexRow& row : byHeader) {
    if (!complete || AbortFlag) break;
    const size_t before = FImages.size();
    uint64_t size = 0;
    if (AddFileToList(row.Column(IndexColumn::FileName), size) < 0) {
      images.push_back(std::move(row));
      continue;
    }
    std::move(FImages.begin() + std::ptrdiff_t(before), FImages.end(), std::back_inserter(decided));
    FImages.erase(FImages.begin() + std::ptrdiff_t(before), FImages.end());
    Application->ProcessMessages();
  }
  for (TIndexRow& row : images) row.Column(IndexColumn::RowNumber) = std::to_string(IndexRowNumber++);
  numberReportRows(reports);
  // The rows wait here until the index has shown an image; an index whose reading was
  // stopped keeps the rows read before.
  const bool kept = !images.empty() || !decided.empty();
  if (kept) {
    FileReports(reports, images.begin(), images.end());
    // Into an empty table the rows go whole: a large index is not moved row by row.
    if (FImages.empty()) {
      FImages.swap(images);
    } else {
      FImages.reserve(FImages.size() + images.size() + decided.size());
      std::move(images.begin(), images.end(), std::back_inserter(FImages));
    }
    std::move(decided.begin(), decided.end(), std::back_inserter(FImages));
    for (TIndexRow& report : reports) AddReportRow(std::move(report));
  }
  if (!complete) return kRowsCannotRead;
  if (stale) return kRowsStale;
  return kept ? kRowsOk : kRowsNoImage;
}

// ---- content.inv ---------------------------------------------------------------

int32_t TIndexRowReader::ReadContentInv(const std::string& Folder, bool NoReports) {
  FUnlisted.clear();
  FWantsStamps = false;
  TCaseBlindFolders files;
  const std::string index = files.Find(Folder, "content.inv", false);
  std::string bytes;
  if (index.empty() || !readFile(index, bytes)) return kRowsCannotRead;
  // Lines end in CR LF, LF or a lone CR.
  TStringList lines;
  lines.SetText(TextToUtf8(bytes));
  int count = 0;
  // A bad count is a bad index, not a reason to stop the scan.
  if (lines.Count() == 0 || !TryStrToInt(Trim(lines[0]), count)) return kRowsCannotRead;
  // Cut short: fewer lines than its count, or its last line without its line end. The
  // lines up to the report line, which ends the reading, must be whole; none is taken
  // otherwise.
  const bool lastLineEnds = bytes.back() == '\n' || bytes.back() == '\r';
  for (int i = 1; i <= count; ++i) {
    if (i >= lines.Count() || (i == lines.Count() - 1 && !lastLineEnds)) return kRowsCut;
    if (invFields(lines[i])[kInvStudyDescription] == "BEFUND_BDT") break;
  }
  // Every name of the index is known before any is looked up: a file that a record names
  // exactly is never another record's.
  for (int i = 1; i <= count && i < lines.Count(); ++i) {
    const std::string name = invFields(lines[i])[kInvFileName];
    if (IsBareName(name)) files.Listing(Folder).claim(name);
  }
  const size_t firstImage = FImages.size();
  for (int i = 1; i <= count && i < lines.Count() && !AbortFlag; ++i) {
    Application->ProcessMessages();
    if (!ReadInvLine(Folder, lines[i], NoReports, files, firstImage)) break;
  }
  return kRowsOk;
}

bool TIndexRowReader::ReadInvLine(const std::string& Folder, std::string Line, bool NoReports,
                                  TCaseBlindFolders& Files, size_t FirstImage) {
  if (CountInvSeparators(Line) == 12) Line += kInvSeparator;
  std::array<std::string, kInvFields> f = invFields(Line);
  std::string& studyDate = f[kInvStudyDate];
  // All CR images of a patient and day form one study.
  if (LowerCase(f[kInvModality]) == "cr") {
    const size_t section = studyDate.find(kSection);
    studyDate = section == std::string::npos ? studyDate + kSection + "1" : studyDate.substr(0, section + 2) + "1";
  }
  // A file name that would lead out of the folder, or names a temporary file of the
  // program, gives no row.
  const bool inside = IsPathInsideFolder(f[kInvFileName]) && !namesTempFile(f[kInvFileName]);
  if (f[kInvStudyDescription] == "BEFUND_BDT") {
    if (!NoReports && inside) {
      TIndexRow row = invRow(f, Files.Resolve(Folder, f[kInvFileName]), IndexRowNumber);
      markUnknownReportColumns(row);
      row.Column(IndexColumn::SeriesInstanceUid) = f[kInvSeriesInstanceUid];
      const size_t section = studyDate.find(kSection);
      if (section != std::string::npos) row.Patient.StudyUid = Trim(studyDate.substr(section + 2));
      TIndexRowTable report{std::move(row)};
      FileReports(report, FImages.begin() + static_cast<std::ptrdiff_t>(std::min(FirstImage, FImages.size())),
                  FImages.end());
      AddReportRow(std::move(report.front()));
    }
    return false;
  }
  if (isSkippedModality(f[kInvModality]) || !inside) return true;
  const std::string path = Files.Resolve(Folder, f[kInvFileName]);
  // The name stands as the file scan shows it, its words apart without telling family
  // from given name, and the study key need not be the UID. The older form holds no
  // Series Instance UID: it stays unknown.
  const TFileIdentity identity =
      TFileIdentity::OfIndex(false, f[kInvPatientName], f[kInvPatientId], f[kInvBirthDate], std::string(),
                             f[kInvSeriesInstanceUid], f[kInvSopInstanceUid]);
  // A record that names no patient: the file's header decides its row, where it can be read.
  uint64_t size = 0;
  if (!identity.namesPatient() && TFileStamp::Of(path).Known && AddFileToList(path, size) >= 0) return true;
  TIndexRow row = invRow(f, path, IndexRowNumber++);
  // Fields 10 to 13 follow the running number.
  for (int c = kInvSopInstanceUid; c <= kInvSeriesInstanceUid; ++c) row.Column(c + 1) = f[static_cast<size_t>(c)];
  row.Identity = identity;
  FImages.push_back(std::move(row));
  return true;
}

void TIndexRowReader::FileReports(TIndexRowTable& Reports, TIndexRowTable::const_iterator FirstImage,
                                  TIndexRowTable::const_iterator EndImage) {
  if (Reports.empty()) return;
  std::vector<QVReportPatient> patients;
  for (auto image = FirstImage; image != EndImage; ++image)
    patients.emplace_back(image->Identity.Known ? image->Identity.PatientName : image->Caption,
                          image->Column(IndexColumn::BirthDate), image->Column(IndexColumn::PatientId));
  for (TIndexRow& report : Reports) {
    TFiledPatient& patient = report.Patient;
    const std::string id = Trim(report.Column(IndexColumn::PatientId));
    // Filed by the index: the patient and study it took from an image.
    if (!id.empty() || !patient.StudyUid.empty()) {
      patient = {true, report.Caption, report.Column(IndexColumn::BirthDate), id, patient.StudyUid};
      continue;
    }
    const int found =
        QVReportPatient(report.Caption, report.Column(IndexColumn::BirthDate)).patientOfFolder(patients);
    if (found < 0) {
      patient = TFiledPatient();
      continue;
    }
    const TIndexRow& image = *(FirstImage + found);
    patient = {true, image.Caption, image.Column(IndexColumn::BirthDate),
               Trim(image.Column(IndexColumn::PatientId)), std::string()};
    // The study date of that image, as an index entry of the report takes it.
    const std::string& imageDate = image.Column(IndexColumn::StudyDate);
    std::string& date = report.Column(IndexColumn::StudyDate);
    if (date.empty()) date = imageDate.substr(0, imageDate.find(kSection));
  }
}

void TIndexRowReader::AddReportFiles(const std::vector<std::string>& Paths, size_t FirstImage) {
  TIndexRowTable reports;
  for (const std::string& path : Paths) {
    if (AbortFlag) return;
    reports.push_back(reportRow(QVContentReport(TQVString(path)), path));
  }
  numberReportRows(reports);
  FileReports(reports, FImages.begin() + static_cast<std::ptrdiff_t>(std::min(FirstImage, FImages.size())),
              FImages.end());
  for (TIndexRow& report : reports) AddReportRow(std::move(report));
}

void TIndexRowReader::RefileChangedReports(TIndexRowTable& Reports, const TIndexRowTable& Images) {
  namespace fs = std::filesystem;
  for (TIndexRow& report : Reports) {
    const std::string& path = report.Column(IndexColumn::FileName);
    const TFileStamp now = TFileStamp::Of(path);
    if (!now.Known || !report.Stamp.Known || now == report.Stamp) continue;
    TIndexRowTable fresh{reportRow(QVContentReport(TQVString(path)), path)};
    TIndexRow& row = fresh.front();
    const fs::path folder = fs::path(path).parent_path();
    TIndexRowTable images;
    for (const TIndexRow& image : Images)
      if (fs::path(image.Column(IndexColumn::FileName)).parent_path() == folder) images.push_back(image);
    FileReports(fresh, images.begin(), images.end());
    for (IndexColumn number : {IndexColumn::RowNumber, IndexColumn::SeriesInstanceUid})
      row.Column(number) = report.Column(number);
    row.Stamp = now;
    report = std::move(row);
  }
}

void TIndexRowReader::AddReportRow(TIndexRow Row) {
  TIndexRowTable rows{std::move(Row)};
  DropListedFiles(rows, FReports);
  if (rows.empty()) return;
  // A report file replaced since it was listed takes its row's place.
  const std::string file = FileKey(rows.front());
  for (TIndexRow& listed : FReports)
    if (FileKey(listed) == file) {
      listed = std::move(rows.front());
      return;
    }
  FReports.push_back(std::move(rows.front()));
}

// ---- helpers -------------------------------------------------------------------

std::string TIndexRowReader::FileKey(const TIndexRow& Row) {
  return TRealPaths().Of(Row.Column(IndexColumn::FileName));
}

void TIndexRowReader::DropListedFiles(TIndexRowTable& Rows, TIndexRowTable& Listed,
                                      const std::function<bool()>& Pump) {
  // The files of the listed rows and their copies, by real path: the copy's position, or
  // -1 for the row's own file.
  struct TListedFile {
    TIndexRow* Row;
    int Copy;
    // A copy that messages processed meanwhile removed is no file of the row.
    bool Gone() const { return Copy >= 0 && size_t(Copy) >= Row->Copies.size(); }
    TFileStamp Stamp() const {
      if (Copy < 0) return Row->Stamp;
      return Gone() ? TFileStamp() : Row->Copies[size_t(Copy)].Stamp;
    }
    // Another file was found at the path since (not for a gone copy).
    bool& Replaced() const { return Copy < 0 ? Row->FileReplaced : Row->Copies[size_t(Copy)].Replaced; }
  };
  TRealPaths paths;
  std::vector<std::string> real, images;
  std::vector<TFileStamp> stamps;
  std::unordered_map<std::string, size_t> newImages;
  std::unordered_map<std::string, std::vector<TListedFile>> byPath;
  std::unordered_map<std::string, std::vector<TIndexRow*>> listedImages;
  std::vector<std::string> due;
  // The real paths of the listed files, looked up with the rows' files.
  std::unordered_map<std::string, std::string> listedReal;
  const auto realOf = [&](const std::string& path) {
    const auto known = listedReal.find(path);
    return known != listedReal.end() ? known->second : paths.Of(path);
  };
  const auto know = [&](TIndexRow& row, const std::string& image) {
    byPath[realOf(row.Column(IndexColumn::FileName))].push_back({&row, -1});
    for (size_t k = 0; k < row.Copies.size(); ++k) byPath[realOf(row.Copies[k].Path)].push_back({&row, int(k)});
    if (!image.empty()) listedImages[image].push_back(&row);
  };
  // The real path and stamp of every row's file, and the real paths of the listed files:
  // looked up on a worker while Pump runs here, on paths copied before.
  const auto look = [&](const std::function<bool()>& During) {
    std::vector<std::string> files, listedFiles;
    files.reserve(Rows.size());
    for (const TIndexRow& row : Rows) files.push_back(row.Column(IndexColumn::FileName));
    for (const TIndexRow& row : Listed) {
      listedFiles.push_back(row.Column(IndexColumn::FileName));
      for (const TFileCopy& copy : row.Copies) listedFiles.push_back(copy.Path);
    }
    real.assign(files.size(), std::string());
    stamps.assign(files.size(), TFileStamp());
    listedReal.clear();
    RunPumped(
        [&](const std::atomic<bool>&) {
          for (size_t i = 0; i < files.size(); ++i) {
            real[i] = paths.Of(files[i]);
            stamps[i] = TFileStamp::Of(files[i]);
          }
          for (const std::string& file : listedFiles) listedReal.emplace(file, paths.Of(file));
        },
        During);
  };
  // The tables as they stand, and what must be read for its digest: the files of images
  // that several rows share, and a file replaced at a listed path, which is still the
  // listed one only by its digest.
  const auto prepare = [&] {
    images.assign(Rows.size(), std::string());
    newImages.clear();
    byPath.clear();
    listedImages.clear();
    due.clear();
    for (size_t i = 0; i < Rows.size(); ++i) {
      images[i] = imageKey(Rows[i]);
      if (!images[i].empty()) ++newImages[images[i]];
    }
    for (TIndexRow& row : Listed) know(row, imageKey(row));
    for (size_t i = 0; i < Rows.size(); ++i) {
      if (!stamps[i].Known) continue;
      const std::string& path = Rows[i].Column(IndexColumn::FileName);
      const auto at = byPath.find(real[i]);
      if (at != byPath.end())
        for (const TListedFile& listed : at->second) {
          if (listed.Gone()) continue;
          // A file that names another patient or image than the listed one is another file,
          // whatever its stamp (a second disc of the same layout and dates, a file rewritten
          // with its old time put back): the listed file is gone from the path, and a digest
          // kept for the path is not the new file's. One that names the listed image with
          // the listed stamp is the listed file again.
          if (Rows[i].Identity.differs(listed.Row->Identity)) {
            TFileDigest::Forget(stamps[i]);
            listed.Replaced() = true;
            continue;
          }
          if (listed.Replaced() && listed.Stamp() == stamps[i]) listed.Replaced() = false;
          if (listed.Stamp().Known && listed.Stamp() != stamps[i] && listed.Row->Digest.Known) due.push_back(path);
        }
      if (!images[i].empty() && (newImages[images[i]] > 1 || listedImages.count(images[i]))) due.push_back(path);
    }
    for (const auto& counted : newImages) {
      const auto listed = listedImages.find(counted.first);
      if (listed == listedImages.end()) continue;
      for (const TIndexRow* row : listed->second) {
        const TFileStamp now = TFileStamp::Of(row->Column(IndexColumn::FileName));
        if (now.Known && (!row->Digest.Known || now != row->Stamp || row->FileReplaced))
          due.push_back(row->Column(IndexColumn::FileName));
        for (const TFileCopy& copy : row->Copies)
          if (TFileStamp::Of(copy.Path) != copy.Stamp) due.push_back(copy.Path);
      }
    }
  };
  // The messages processed meanwhile may have added or removed rows: the tables are then
  // taken anew.
  const auto shape = [&] { return std::make_tuple(Rows.data(), Rows.size(), Listed.data(), Listed.size()); };
  const auto looked = shape();
  look(Pump);
  if (shape() != looked) look(nullptr);
  prepare();
  const auto before = shape();
  if (!due.empty() && TFileDigest::Compute(due, Pump) && shape() != before) {
    look(nullptr);
    prepare();
  }

  // From here on nothing is read: the digests are those kept above. Per image and
  // digest, the row whose file holds those bytes now, and the listed rows whose files
  // are gone with those bytes recorded.
  std::unordered_map<std::string, TIndexRow*> present, gone;
  std::unordered_set<std::string> indexed;
  const auto index = [&](const std::string& image) {
    if (!indexed.insert(image).second) return;
    const auto listed = listedImages.find(image);
    if (listed == listedImages.end()) return;
    for (TIndexRow* row : listed->second) {
      // The digest of a file that is another one now is not the row's.
      if (!row->Digest.Known && !row->FileReplaced) {
        const TFileStamp now = TFileStamp::Of(row->Column(IndexColumn::FileName));
        if (!row->Stamp.Known || now == row->Stamp) {
          row->Stamp = now;
          row->Digest = TFileDigest::Kept(now);
        }
      }
      if (!row->Digest.Known) continue;
      (findFile(*row, false) ? present : gone).emplace(image + row->Digest.Bytes(), row);
    }
  };
  // The listed file at the path is there.
  const auto listedAt = [&](size_t i) {
    const auto at = byPath.find(real[i]);
    if (at == byPath.end() || !stamps[i].Known) return false;
    for (const TListedFile& listed : at->second) {
      if (listed.Gone() || Rows[i].Identity.differs(listed.Row->Identity)) continue;
      const TFileStamp stamp = listed.Stamp();
      if ((!listed.Replaced() && (!stamp.Known || stamp == stamps[i])) ||
          TFileDigest::Kept(stamps[i]) == listed.Row->Digest)
        return true;
    }
    return false;
  };

  // The kept rows close up in place, in order, each known by its address once it stands
  // where it stays: a table that keeps every row moves none.
  size_t kept = 0;
  for (size_t i = 0; i < Rows.size(); ++i) {
    TIndexRow& row = Rows[i];
    if (listedAt(i)) continue;
    const std::string& image = images[i];
    const bool shared = !image.empty() && (listedImages.count(image) || indexed.count(image));
    // A row whose own file is missing adds nothing to an image that is listed.
    if (shared && !stamps[i].Known) continue;
    const TFileDigest digest = TFileDigest::Kept(stamps[i]);
    if (shared && digest.Known) {
      index(image);
      const std::string bytes = image + digest.Bytes();
      if (const auto same = present.find(bytes); same != present.end()) {
        // A copy of a listed image.
        TIndexRow& listed = *same->second;
        listed.Copies.push_back({row.Column(IndexColumn::FileName), stamps[i]});
        byPath[real[i]].push_back({&listed, int(listed.Copies.size() - 1)});
        continue;
      }
      const auto was = gone.find(bytes);
      if (was != gone.end() && sameSeriesItem(*was->second, row)) {
        // The image of a listed row whose file is gone: the row reads this file, and keeps
        // its own among the copies, as a medium may come back.
        TIndexRow& listed = *was->second;
        std::vector<TFileCopy> copies = std::move(listed.Copies);
        copies.push_back({listed.Column(IndexColumn::FileName), listed.Stamp, listed.FileReplaced});
        byPath[paths.Of(copies.back().Path)].push_back({&listed, int(copies.size() - 1)});
        listed = std::move(row);
        listed.Stamp = stamps[i];
        listed.Digest = digest;
        listed.Copies = std::move(copies);
        gone.erase(was);
        present.emplace(bytes, &listed);
        byPath[real[i]].push_back({&listed, -1});
        continue;
      }
    }
    row.Stamp = stamps[i];
    row.Digest = digest;
    if (kept != i) Rows[kept] = std::move(row);
    TIndexRow& added = Rows[kept++];
    byPath[real[i]].push_back({&added, -1});
    if (!image.empty()) {
      index(image);
      if (digest.Known) present.emplace(image + digest.Bytes(), &added);
    }
  }
  Rows.erase(Rows.begin() + static_cast<std::ptrdiff_t>(kept), Rows.end());
}

bool TIndexRowReader::HasItsFile(TIndexRow& Row) { return findFile(Row, true); }

void TIndexRowReader::RemoveDeletedFile(TIndexRowTable& Rows, const std::string& Path) {
  const auto deleted = [&](const std::string& file) { return AnsiSameText(file, Path); };
  for (auto row = Rows.begin(); row != Rows.end();) {
    if (!row->Copies.empty())
      row->Copies.erase(std::remove_if(row->Copies.begin(), row->Copies.end(),
                                       [&](const TFileCopy& copy) { return deleted(copy.Path); }),
                        row->Copies.end());
    if (!deleted(row->Column(IndexColumn::FileName))) {
      ++row;
      continue;
    }
    // Its file went: a copy that still holds the image takes its place, or the row goes.
    TFileCopy* copy = nullptr;
    for (TFileCopy& c : row->Copies)
      if (!copy && holds(c.Path, c.Stamp, row->Digest, true, c.Replaced)) copy = &c;
    if (!copy) {
      row = Rows.erase(row);
      continue;
    }
    row->Column(IndexColumn::FileName) = copy->Path;
    row->Stamp = copy->Stamp;
    row->FileReplaced = false;
    row->Copies.erase(row->Copies.begin() + (copy - row->Copies.data()));
    ++row;
  }
}

int TIndexRowReader::CompareIndexRows(const TIndexRow& A, const TIndexRow& B) {
  return sortKey(A).compare(sortKey(B));
}

std::string TIndexRowReader::SortKey(const TIndexRow& Row) { return sortKey(Row); }

void TIndexRowReader::SortRows(TIndexRowTable& Rows, const std::function<bool()>& Pump) {
  if (Pump) {
    TIndexRowTable rows;
    rows.swap(Rows);
    RunPumped([&rows](const std::atomic<bool>&) { SortRows(rows); }, Pump);
    if (!Rows.empty()) {
      std::move(Rows.begin(), Rows.end(), std::back_inserter(rows));
      SortRows(rows);
    }
    Rows.swap(rows);
    return;
  }
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(Rows.size());
  for (size_t i = 0; i < Rows.size(); ++i) keys.emplace_back(sortKey(Rows[i]), i);
  const auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (std::is_sorted(keys.begin(), keys.end(), byKey)) return;
  std::stable_sort(keys.begin(), keys.end(), byKey);
  TIndexRowTable sorted;
  sorted.reserve(Rows.size());
  for (const auto& key : keys) sorted.push_back(std::move(Rows[key.second]));
  Rows.swap(sorted);
}

std::string TIndexRowReader::PadLeft(const std::string& Text, const std::string& Pad, int Width) {
  std::string out = Text;
  for (int n = Width - static_cast<int>(Text.size()); n > 0; --n) out.insert(0, Pad);
  return out;
}

int32_t TIndexRowReader::SeriesNumberFromUid(const std::string& Uid) {
  const std::string uid = Trim(Uid);
  for (size_t i = uid.size() < 2 ? 0 : uid.size() - 2; i > 0; --i)
    if (uid[i] == '.') return LeadingInt32(uid.substr(i + 1), false);
  return 0;
}

void TIndexRowReader::FillGivenName(const std::string& WholeName, std::string& GivenName) {
  const size_t first = WholeName.find('^');
  if (first == std::string::npos) return;
  const size_t second = WholeName.find('^', first + 1);
  if (second == std::string::npos) return;
  const std::string given = Trim(WholeName.substr(first + 1, second - first - 1));
  if (!given.empty()) GivenName = Utf8Prefix(given, kGivenNameBytes);
}

int32_t TIndexRowReader::CountInvSeparators(const std::string& Line) {
  return static_cast<int32_t>(invSeparators(Line).size());
}

std::string TIndexRowReader::IndexDate(const std::string& Date) { return shownDateText(Date); }

std::string TIndexRowReader::StudyDateColumn(const std::string& ShownDate, const std::string& StudyUid) {
  const std::string uid = Trim(StudyUid);
  return uid.empty() ? ShownDate : ShownDate + kSection + uid;
}

std::string TIndexRowReader::PatientCaption(const std::string& WholeName) {
  std::string caption = Trim(WholeName);
  while (!caption.empty() && (caption.back() == '^' || caption.back() == ' ')) caption.pop_back();
  return caption.empty() ? std::string("UNKNOWN") : caption;
}
