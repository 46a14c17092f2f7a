#include "QVContentXML.h"
#include "IQVDataElement.h"
#include "QVContentDICOM.h"
#include "QVContentReport.h"
#include "QVDataModelException.h"
#include "QVFindFile.h"
#include "QVTagAddress.h"
#include "QVTempNames.h"
#include "QVTrace.h"
#include "QVXMLDataset.h"
#include "TQVFilename.h"
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

const char* const kIndexName = "content.xml";
// Stands before the root of every index this system writes, so that one read only in part
// (a copy broken off before its first entry) is still known as its own.
const char* const kOwnMark = " xLumo content index ";

TQVString lowerCase(TQVString text) { return text.toLower(); }

// Folders, devices and pipes never get an entry: only what opens as a file.
bool isRegularFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// Replaces the name of path by the name of the file in its folder that matches
// it without regard to case; an exact match wins. False when there is none.
bool findCaseBlind(TQVFilename& path) {
  const TQVString wanted = path.getFileName();
  const std::string folder = path.substr(0, path.size() - wanted.size());
  const TQVString wantedLower = lowerCase(wanted);
  TQVString found;
  QVFindFile search;
  if (search.findFirst(path)) {
    do {
      const TQVString name = search.getName();
      if (lowerCase(name) != wantedLower || !isRegularFile(folder + name)) continue;
      if (found.empty() || name == wanted) found = name;
    } while (++search);
  }
  if (found.empty()) return false;
  path = TQVFilename(folder + found);
  return true;
}

bool isReportName(const TQVString& name) {
  const TQVString extension = fileExtension(name);
  return extension == ".rtf" || extension == ".bdt";
}

// Reads entries of one kind from the cursor on, skipping entries whose file name
// would lead out of the folder.
template <class Entry>
std::unique_ptr<Entry> readEntry(IQVDataset* dataset, const char* kind, int& cursor, bool& ended) {
  while (!ended) {
    auto entry = std::make_unique<Entry>();
    try {
      ended = !entry->readFromDataset(dataset, QVTagAddress(kind, cursor));
    } catch (const QVDataModelException&) {
      // An index without any entry of the kind answers a position above 0 with
      // an error: that is the end as well.
      if (cursor == 0) throw;
      ended = true;
    }
    if (ended) break;
    if (isBareFileName(entry->getFileName())) return entry;
    ++cursor;
  }
  return nullptr;
}

// XML 1.0 cannot carry control characters other than tab and line ends: one
// of them in a single DICOM value would fail the save of the whole index.
TQVString xmlText(TQVString text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') c = '?';
  return text;
}

}  // namespace

QVContentXML::QVContentXML() = default;

QVContentXML::~QVContentXML() = default;

void QVContentXML::open(const TQVString& path) {
  TQVFilename file(path);
  const bool exists = findCaseBlind(file);
  create(file);
  if (!exists) return;
  // A file that does not load leaves no document: nothing could be saved over it.
  try {
    m_pDataset->load(TQVString());
  } catch (...) {
    m_pDataset.reset();
    throw;
  }
}

bool QVContentXML::isWhole() const {
  const auto* xml = dynamic_cast<const QVXMLDataset*>(m_pDataset.get());
  return xml && xml->isWhole();
}

bool QVContentXML::hasOwnMark() const {
  const auto* xml = dynamic_cast<const QVXMLDataset*>(m_pDataset.get());
  return xml && xml->getLeadingComment() == kOwnMark;
}

void QVContentXML::create(const TQVString& path) {
  m_pDataset.reset();
  m_nDicomCursor = 0;
  m_nReportCursor = 0;
  m_bDicomEnded = false;
  m_bReportEnded = false;
  auto dataset = std::make_unique<QVXMLDataset>(TQVFilename(path));
  dataset->setLeadingComment(TQVString(kOwnMark));
  m_pDataset = std::move(dataset);
}

bool QVContentXML::isOwnIndex(const std::string& folder, std::vector<std::unique_ptr<QVContentDICOM>>& gone,
                             std::map<std::string, std::unique_ptr<QVContentDICOM>>& fitting) {
  bool own = hasOwnMark();
  try {
    for (auto entry = getFirstDICOM(); entry; entry = getNextDICOM()) {
      const QVContentDICOM::FileState state = entry->fileState(TQVString(folder + entry->getFileName()));
      if (state == QVContentDICOM::FileState::Unstamped) continue;
      own = true;
      if (state == QVContentDICOM::FileState::Gone) gone.push_back(std::move(entry));
      else if (state == QVContentDICOM::FileState::Fits) fitting.emplace(entry->getFileName(), std::move(entry));
    }
  } catch (const std::exception& e) {
    QV_TRACE("Content index of [" << folder << "] not read: " << e.what());
  }
  m_nDicomCursor = 0;
  m_bDicomEnded = false;
  return own;
}

void QVContentXML::buildIndex(const TQVString& folder, const TQVString& mask, const std::function<bool()>& goOn) {
  std::string base = TQVFilename(folder);
  base += '/';
  open(TQVString(base + kIndexName));
  // An index of this system is replaced, not added to: its entries may name files that
  // were replaced since. The entries of gone files stay, after the files of the folder.
  // So is one cut short, where what it lists stops at the cut; another writer's that is
  // cut short is left as it is.
  std::vector<std::unique_ptr<QVContentDICOM>> gone;
  std::map<std::string, std::unique_ptr<QVContentDICOM>> fitting;
  const bool whole = isWhole();
  const bool own = isOwnIndex(base, gone, fitting);
  if (!whole && !own) {
    QV_TRACE("Content index of [" << folder << "] not written: another writer's, cut short");
    return;
  }
  if (own) create(TQVString(m_pDataset->getName()));
  // Reports are filed under the patients of the images, so they follow every image.
  std::vector<TQVString> reports;
  QVFindFile search;
  if (search.findFirst(TQVFilename(base + mask))) {
    do {
      if (goOn && !goOn()) return;
      const TQVString name = search.getName();
      if (search.isDirectory() || name == "." || name == "..") continue;
      const TQVString lower = lowerCase(name);
      if (lower == "content.inv" || lower == kIndexName) continue;
      // The program's own temporary files (a download's part file) are no entries.
      if (QVTempNames::isTempName(name)) continue;
      const TQVString path(base + name);
      if (!isRegularFile(path)) continue;
      if (isReportName(name)) {
        reports.push_back(path);
        continue;
      }
      // A file that has its entry's stamp is the one the entry was made from.
      const auto kept = fitting.find(name);
      if (kept != fitting.end()) {
        writeEntry(*kept->second);
        continue;
      }
      addFileEntry(path);
    } while (++search);
  }
  for (const std::unique_ptr<QVContentDICOM>& entry : gone) writeEntry(*entry);
  for (const TQVString& report : reports) {
    if (goOn && !goOn()) return;
    addFileEntry(report);
  }
  // An index that lists no image would hide the images copied here later.
  if (!listsImage()) {
    QV_TRACE("Content index of [" << folder << "] not written: no image");
    return;
  }
  try {
    save();
  } catch (const std::exception& e) {
    QV_TRACE("Content index of [" << folder << "] not written: " << e.what());
  }
}

void QVContentXML::writeEntry(QVContentDICOM& entry) {
  try {
    entry.writeToDataset(m_pDataset.get(), m_nDicomCursor);
    ++m_nDicomCursor;
  } catch (const std::exception& e) {
    QV_TRACE("No content entry for [" << entry.getFileName() << "]: " << e.what());
  }
}

void QVContentXML::addFileEntry(const TQVString& path) {
  try {
    addFile(path);
  } catch (const std::exception& e) {
    QV_TRACE("No content entry for [" << path << "]: " << e.what());
  }
}

void QVContentXML::addFile(const TQVString& path) {
  if (!m_pDataset) return;
  if (isReportName(TQVFilename(path).getFileName())) {
    QVContentReport(path).writeToDataset(m_pDataset.get(), m_nReportCursor);
    ++m_nReportCursor;
  } else {
    QVContentDICOM(path).writeToDataset(m_pDataset.get(), m_nDicomCursor);
    ++m_nDicomCursor;
  }
}

void QVContentXML::save() {
  if (m_pDataset) m_pDataset->save(TQVString());
}

std::unique_ptr<QVContentDICOM> QVContentXML::getFirstDICOM() {
  if (!m_pDataset) return nullptr;
  m_nDicomCursor = 0;
  m_bDicomEnded = false;
  return readDICOM();
}

std::unique_ptr<QVContentDICOM> QVContentXML::getNextDICOM() {
  if (!m_pDataset || m_bDicomEnded) return nullptr;
  ++m_nDicomCursor;
  return readDICOM();
}

std::unique_ptr<QVContentReport> QVContentXML::getFirstReport() {
  if (!m_pDataset) return nullptr;
  m_nReportCursor = 0;
  m_bReportEnded = false;
  return readReport();
}

std::unique_ptr<QVContentReport> QVContentXML::getNextReport() {
  if (!m_pDataset || m_bReportEnded) return nullptr;
  ++m_nReportCursor;
  return readReport();
}

bool QVContentXML::listsImage() {
  try {
    return getFirstDICOM() != nullptr;
  } catch (const std::exception&) {
    return false;
  }
}

std::unique_ptr<QVContentDICOM> QVContentXML::readDICOM() {
  return readEntry<QVContentDICOM>(m_pDataset.get(), "dicom", m_nDicomCursor, m_bDicomEnded);
}

std::unique_ptr<QVContentReport> QVContentXML::readReport() {
  return readEntry<QVContentReport>(m_pDataset.get(), "report", m_nReportCursor, m_bReportEnded);
}

void writeTextValue(IQVDataset* dataset, const QVTagAddress& address, const TQVString& value) {
  if (!dataset) return;
  const std::unique_ptr<IQVDataElement> element(dataset->createElement(address));
  element->setString(xmlText(value));
  dataset->addElement(element.get());
}

bool readTextValue(IQVDataset* dataset, const QVTagAddress& address, TQVString& value) {
  if (!dataset) return false;
  const std::unique_ptr<IQVDataElement> element(dataset->getElement(address));
  if (!element) return false;
  value = element->getString();
  return true;
}

TQVString fileExtension(const TQVString& name) {
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? TQVString() : lowerCase(TQVString(name.substr(dot)));
}

bool isBareFileName(const TQVString& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string::npos;
}
