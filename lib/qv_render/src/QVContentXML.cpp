#include "QVContentXML.h"
#include "IQVDataElement.h"
#include "QVContentDICOM.h"
#include "QVContentReport.h"
#include "QVDataModelException.h"
#include "QVFindFile.h"
#include "QVTagAddress.h"
#include "QVXMLDataset.h"
#include "TQVFilename.h"
#include <filesystem>
#include <system_error>

namespace {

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

}  // namespace

QVContentXML::QVContentXML() = default;

QVContentXML::~QVContentXML() = default;

void QVContentXML::open(const TQVString& path) {
  m_pDataset.reset();
  m_nDicomCursor = 0;
  m_nReportCursor = 0;
  m_bDicomEnded = false;
  m_bReportEnded = false;
  TQVFilename file(path);
  const bool exists = findCaseBlind(file);
  auto dataset = std::make_unique<QVXMLDataset>(file);
  if (exists) dataset->load(TQVString());
  m_pDataset = std::move(dataset);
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

std::unique_ptr<QVContentDICOM> QVContentXML::readDICOM() {
  return readEntry<QVContentDICOM>(m_pDataset.get(), "dicom", m_nDicomCursor, m_bDicomEnded);
}

std::unique_ptr<QVContentReport> QVContentXML::readReport() {
  return readEntry<QVContentReport>(m_pDataset.get(), "report", m_nReportCursor, m_bReportEnded);
}

void writeTextValue(IQVDataset* dataset, const QVTagAddress& address, const TQVString& value) {
  if (!dataset) return;
  const std::unique_ptr<IQVDataElement> element(dataset->createElement(address));
  element->setString(value);
  dataset->addElement(element.get());
}

bool readTextValue(IQVDataset* dataset, const QVTagAddress& address, TQVString& value) {
  if (!dataset) return false;
  const std::unique_ptr<IQVDataElement> element(dataset->getElement(address));
  if (!element) return false;
  value = element->getString();
  return true;
}

bool isBareFileName(const TQVString& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string::npos;
}
