#include "TIndexRowReader.h"

#include "Folders.h"
#include "MediumFiles.h"
#include "QVContentDICOM.h"
#include "QVContentReport.h"
#include "QVContentXML.h"
#include "StoreFile.h"
#include "SysUtils.h"
#include "TApplication.h"
#include "TBrowserThumbnail.h"
#include "TImageStore.h"
#include "TRenderLibTable.h"
#include "CoreFlags.h"

#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

int32_t IndexRowNumber = 1;
int32_t ScanRowNumber = 1;

namespace {

constexpr char kSection[] = "\xC2\xA7";  // "§"
constexpr char kInvSeparator[] = ";;;";
constexpr size_t kInvFields = 14;
constexpr size_t kGivenNameBytes = 64;
constexpr int32_t kQueryCapacity = 119;
constexpr size_t kLongDescription = 10;

// Every entry null: the calls fail as with a library that is not loaded.
const TRenderLibTable NoLibrary;

template <typename F>
void guarded(F&& step) noexcept {
  try {
    step();
  } catch (...) {
    // One failed call never ends the reading of the file.
  }
}

std::string fixedText(const char* text, size_t capacity) { return std::string(text, strnlen(text, capacity)); }

// Characters pos .. pos + count - 1 (from 0), as far as the text reaches.
std::string part(const std::string& text, size_t pos, size_t count) {
  return pos < text.size() ? text.substr(pos, count) : std::string();
}

size_t utf8Length(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// At most bytes bytes, never ending inside a UTF-8 sequence.
std::string utf8Prefix(const std::string& text, size_t bytes) {
  if (text.size() <= bytes) return text;
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// The decimal number at the start of the text after blanks, with its sign,
// held to the int32 range; 0 without digits.
int32_t leadingNumber(const std::string& text, bool withSign) {
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos) return 0;
  bool negative = false;
  if (withSign && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{INT32_MAX} + 1);
  value = negative ? -value : value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int32_t absolute(int32_t value) { return value == INT32_MIN ? INT32_MAX : std::abs(value); }

// The shortest text that reads back as the value; no decimals for a whole number.
std::string numberText(float value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : std::string("0");
}

bool isSkippedModality(const std::string& modality) {
  const std::string m = UpperCase(modality);
  return m == "PR" || m == "ST";
}

std::string sortKey(const TIndexRow& row) {
  const std::string& date = row.Column(2);
  std::string scout = row.Column(13);
  for (char& c : scout)
    if (c == '0') c = 'x';
  std::string key = row.Column(0) + part(date, 6, 4) + part(date, 3, 2) + part(date, 0, 2) + row.Column(7) + scout +
                    TIndexRowReader::PadLeft(row.Column(14), "0", 10) +
                    TIndexRowReader::PadLeft(row.Column(4), "0", 10);
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

// The fields of a content.inv record: fields 0 to 11 end at the first twelve
// separators, field 13 follows the last one and field 12 lies between; text
// after the last separator of a shorter record is lost.
std::array<std::string, kInvFields> invFields(const std::string& line) {
  std::array<std::string, kInvFields> fields;
  std::vector<size_t> separators;
  for (size_t p = line.find(kInvSeparator); p != std::string::npos; p = line.find(kInvSeparator, p + 3))
    separators.push_back(p);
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

std::vector<std::string> textLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

bool readFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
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

int32_t TIndexRowReader::AddFileToList(const std::string& Path, uint64_t& Size) {
  const std::string ending = LowerCase(Path.size() >= 3 ? Path.substr(Path.size() - 3) : Path);
  if (ending == "bdt" || ending == "rtf") return kRowsOk;
  if (!FStore) return kRowsNoMemory;

  uint64_t size = 0;
  const int32_t read = ReadFileIntoStore(*FStore, 0, 0, Path, size);
  if (read != kStoreFileOk) return read;
  Size = size;

  const TRenderLibTable& lib = FLib ? *FLib : NoLibrary;
  TDatasetHandle* file = FStore->FileMemory(0, 0);
  THeaderInfo scratch{};
  THeaderInfo* header = FStore->HeaderInfos(0, 0);
  if (!header) header = &scratch;
  *header = THeaderInfo{};

  // Cleared for every file: a value the file lacks stays empty.
  auto query = [&](uint16_t group, uint16_t element) {
    std::string text;
    guarded([&] {
      char buffer[kQueryCapacity + 1] = {};
      if (lib.P_GetDOString(file, group, element, buffer, kQueryCapacity) >= 0)
        text = fixedText(buffer, sizeof buffer);
    });
    return text;
  };
  guarded([&] { lib.P_GetDOImVrLittleEndian(file); });
  guarded([&] { lib.P_GetDOHeaderInfoEx(file, header, 0); });
  const std::string sopUid = query(0x0008, 0x0018);
  const std::string description = query(0x0008, 0x103E);
  const std::string bodyPart = query(0x0018, 0x0015);
  const std::string studyUid = query(0x0020, 0x000D);
  const std::string seriesNumberText = query(0x0020, 0x0011);
  const std::string seriesUid = query(0x0020, 0x000E);
  bool scout = false;
  guarded([&] { scout = lib.P_IsScout(file) == 1; });
  if (FThumbnails) guarded([&] { FThumbnails->CreateThumbnail(Path, scout); });
  guarded([&] { lib.P_FreeOffisDataset(file); });
  FStore->ReleaseFileMemory(0, 0);

  const std::string familyName = fixedText(header->LastName, sizeof header->LastName);
  std::string givenName = fixedText(header->FirstName, sizeof header->FirstName);
  if (givenName.empty()) FillGivenName(fixedText(header->PatientName, sizeof header->PatientName), givenName);

  int32_t seriesNumber = leadingNumber(seriesNumberText, true);
  if (seriesNumber == 0) seriesNumber = SeriesNumberFromUid(seriesUid);
  if (seriesNumber == 0) seriesNumber = 999;
  seriesNumber = absolute(seriesNumber);

  float imageNumber = std::fabs(header->ImageNumber);
  if (!std::isfinite(imageNumber)) imageNumber = 0;
  header->ImageNumber = imageNumber;

  TIndexRow row;
  const bool named = !familyName.empty() || !givenName.empty();
  row.Caption = named ? familyName + " " + givenName : "UNKNOWN";
  row.Column(1) = fixedText(header->PatientID, sizeof header->PatientID);
  row.Column(2) = fixedText(header->StudyDate, sizeof header->StudyDate) + kSection + studyUid;
  row.Column(3) = std::to_string(seriesNumber);
  row.Column(4) = numberText(imageNumber);
  row.Column(5) = Path;
  row.Column(6) = fixedText(header->BirthDate, sizeof header->BirthDate);
  row.Column(7) = fixedText(header->Modality, sizeof header->Modality);
  row.Column(8) = fixedText(header->Sex, sizeof header->Sex);
  row.Column(9) = fixedText(header->StudyDescription, sizeof header->StudyDescription);
  row.Column(10) = std::to_string(ScanRowNumber++);
  row.Column(11) = sopUid;
  if (named) {
    row.Column(12) = utf8Length(description) > kLongDescription ? description : description + " " + bodyPart;
    row.Column(13) = scout ? "1" : "0";
  } else {
    row.Column(12) = "0";
    row.Column(13) = "0";
  }
  row.Column(14) = seriesUid;
  FImages.push_back(std::move(row));

  *header = THeaderInfo{};
  return kRowsOk;
}

// ---- content.xml ---------------------------------------------------------------

int32_t TIndexRowReader::ReadContentXml(const std::string& Folder, bool) {
  TCaseBlindFolders files;
  const std::string index = files.Find(Folder, "content.xml", false);
  if (index.empty() || !CanOpenFile(index)) return kRowsCannotRead;
  try {
    QVContentXML xml;
    xml.open(index);
    for (auto entry = xml.getFirstDICOM(); entry; entry = xml.getNextDICOM()) {
      if (isSkippedModality(entry->getModality())) continue;
      TIndexRow row;
      row.Caption = entry->getPatientName();
      row.Column(1) = entry->getPatientID();
      row.Column(2) = IndexDate(entry->getStudyDate());
      row.Column(3) = entry->getSeriesNumber();
      row.Column(4) = entry->getImageNumber();
      row.Column(5) = files.Resolve(Folder, entry->getFileName());
      row.Column(6) = IndexDate(entry->getPatientBirthDate());
      row.Column(7) = entry->getModality();
      row.Column(8) = entry->getPatientSex();
      row.Column(9) = entry->getStudyDescription();
      row.Column(10) = std::to_string(IndexRowNumber);
      row.Column(11) = entry->getSOPInstanceUID();
      row.Column(12) = entry->getSeriesDescription();
      row.Column(13) = entry->getScout();
      row.Column(14) = entry->getSeriesInstanceUID();
      FImages.push_back(std::move(row));
      ++IndexRowNumber;
    }
    for (auto entry = xml.getFirstReport(); entry; entry = xml.getNextReport()) {
      TIndexRow row;
      row.Caption = entry->getPatientName();
      row.Column(1) = entry->getPatientID();
      row.Column(2) = IndexDate(entry->getStudyDate());
      row.Column(3) = "1";
      row.Column(4) = "1";
      row.Column(5) = files.Resolve(Folder, entry->getFileName());
      row.Column(6) = IndexDate(entry->getPatientBirthDate());
      row.Column(7) = "UN";
      row.Column(8) = entry->getPatientSex();
      row.Column(9) = entry->getStudyDescription();
      row.Column(10) = std::to_string(IndexRowNumber);
      row.Column(11) = "UN";
      row.Column(12) = "UN";
      row.Column(13) = "UN";
      row.Column(14) = std::to_string(IndexRowNumber);
      FReports.push_back(std::move(row));
      ++IndexRowNumber;
    }
  } catch (...) {
    return kRowsCannotRead;
  }
  return kRowsOk;
}

// ---- content.inv ---------------------------------------------------------------

int32_t TIndexRowReader::ReadContentInv(const std::string& Folder, bool NoReports) {
  TCaseBlindFolders files;
  const std::string index = files.Find(Folder, "content.inv", false);
  std::string bytes;
  if (index.empty() || !readFile(index, bytes)) return kRowsCannotRead;
  const std::vector<std::string> lines = textLines(TextToUtf8(bytes));
  int count = 0;
  // A bad count is a bad index, not a reason to stop the scan.
  if (lines.empty() || !TryStrToInt(Trim(lines.front()), count)) return kRowsCannotRead;
  // A count beyond the last line stops there.
  for (int i = 1; i <= count && static_cast<size_t>(i) < lines.size() && !AbortFlag; ++i) {
    Application->ProcessMessages();
    if (!ReadInvLine(Folder, lines[static_cast<size_t>(i)], NoReports, files)) break;
  }
  return kRowsOk;
}

bool TIndexRowReader::ReadInvLine(const std::string& Folder, std::string Line, bool NoReports,
                                  TCaseBlindFolders& Files) {
  if (CountInvSeparators(Line) == 12) Line += kInvSeparator;
  std::array<std::string, kInvFields> f = invFields(Line);
  // All CR images of a patient and day form one study.
  if (LowerCase(f[7]) == "cr") {
    const size_t section = f[2].find(kSection);
    f[2] = section == std::string::npos ? f[2] + kSection + "1" : f[2].substr(0, section + 2) + "1";
  }
  // A file name that would lead out of the folder gives no row.
  const bool inside = IsPathInsideFolder(f[5]);
  if (f[9] == "BEFUND_BDT") {
    if (!NoReports && inside) {
      TIndexRow row;
      for (int c = 0; c <= 9; ++c) row.Column(c) = f[static_cast<size_t>(c)];
      row.Column(5) = Files.Resolve(Folder, f[5]);
      row.Column(10) = std::to_string(IndexRowNumber);
      row.Column(11) = "UN";
      row.Column(12) = "UN";
      row.Column(13) = "UN";
      row.Column(14) = f[13];
      FReports.push_back(std::move(row));
    }
    return false;
  }
  if (isSkippedModality(f[7]) || !inside) return true;
  TIndexRow row;
  for (int c = 0; c <= 9; ++c) row.Column(c) = f[static_cast<size_t>(c)];
  row.Column(5) = Files.Resolve(Folder, f[5]);
  row.Column(10) = std::to_string(IndexRowNumber++);
  for (int c = 11; c <= 14; ++c) row.Column(c) = f[static_cast<size_t>(c - 1)];
  FImages.push_back(std::move(row));
  return true;
}

// ---- helpers -------------------------------------------------------------------

int TIndexRowReader::CompareIndexRows(const TIndexRow& A, const TIndexRow& B) {
  return sortKey(A).compare(sortKey(B));
}

std::string TIndexRowReader::PadLeft(const std::string& Text, const std::string& Pad, int Width) {
  std::string out = Text;
  for (int n = Width - static_cast<int>(Text.size()); n > 0; --n) out.insert(0, Pad);
  return out;
}

int32_t TIndexRowReader::SeriesNumberFromUid(const std::string& Uid) {
  const std::string uid = Trim(Uid);
  for (size_t i = uid.size() < 2 ? 0 : uid.size() - 2; i > 0; --i)
    if (uid[i] == '.') return leadingNumber(uid.substr(i + 1), false);
  return 0;
}

void TIndexRowReader::FillGivenName(const std::string& WholeName, std::string& GivenName) {
  const size_t first = WholeName.find('^');
  if (first == std::string::npos) return;
  const size_t second = WholeName.find('^', first + 1);
  if (second == std::string::npos) return;
  const std::string given = Trim(WholeName.substr(first + 1, second - first - 1));
  if (!given.empty()) GivenName = utf8Prefix(given, kGivenNameBytes);
}

int32_t TIndexRowReader::CountInvSeparators(const std::string& Line) {
  int32_t count = 0;
  for (size_t p = Line.find(kInvSeparator); p != std::string::npos; p = Line.find(kInvSeparator, p + 1)) ++count;
  return count;
}

std::string TIndexRowReader::IndexDate(const std::string& Date) {
  if (Date.empty()) return Date;
  return part(Date, 6, 2) + "." + part(Date, 4, 2) + "." + part(Date, 0, 4);
}
