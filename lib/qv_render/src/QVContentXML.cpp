#include "QVContentXML.h"
#include "IQVDataElement.h"
#include "QVContentDICOM.h"
#include "QVContentReport.h"
#include "QVDataModelException.h"
#include "QVDicomCharset.h"
#include "QVException.h"
#include "QVFolderFiles.h"
#include "QVImageIdentity.h"
#include "QVTagAddress.h"
#include "QVTrace.h"
#include "QVXMLDataset.h"
#include "TQVFilename.h"
#include <vector>

namespace {

const char* const kIndexName = "content.xml";
// Stands before the root of every index this system writes, so that one read only in part
// (a copy broken off before its first entry) is still known as its own.
const char* const kOwnMark = " xLumo content index ";

// Replaces the name of path by the name of the regular file in its folder that matches
// it (QVFolderFiles::fileOf). False when there is none.
bool findCaseBlind(TQVFilename& path) {
  const TQVString wanted = path.getFileName();
  const std::string folder = path.substr(0, path.size() - wanted.size());
  const std::string found = QVFolderFiles(folder).fileOf(wanted);
  if (found.empty()) return false;
  path = TQVFilename(folder + found);
  return true;
}

const char* const kOtherKind = "other";
const char* const kOtherName = "info/filename";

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
  m_nOtherCursor = 0;
  m_bDicomEnded = false;
  m_bReportEnded = false;
  auto dataset = std::make_unique<QVXMLDataset>(TQVFilename(path));
  dataset->setLeadingComment(TQVString(kOwnMark));
  m_pDataset = std::move(dataset);
}

struct QVContentXML::Replaced {
  // Entries and records whose files have their stamps, by the name of the file.
  std::map<std::string, std::unique_ptr<QVContentDICOM>> fitting;
  std::map<std::string, QVEntryFile> fittingOthers;
  // The other dicom entries, each with the name of its file (empty when none).
  std::vector<std::pair<std::unique_ptr<QVContentDICOM>, std::string>> unfit;
};

QVContentXML::Entries QVContentXML::readEntries(QVFolderFiles& files, const std::function<bool()>& goOn) {
  Entries entries;
  entries.own = hasOwnMark();
  const auto more = [&] {
    if (goOn && !goOn()) entries.complete = false;
    return entries.complete;
  };
  try {
    for (auto entry = getFirstDICOM(); entry && more(); entry = getNextDICOM())
      entries.images.push_back({std::move(entry), std::string(), QVEntryFile::State::Unstamped});
    for (auto entry = getFirstReport(); entries.complete && entry && more(); entry = getNextReport())
      entries.reports.push_back({std::move(entry), std::string(), QVEntryFile::State::Unstamped});
  } catch (const std::exception& e) {
    QV_TRACE("Content index of [" << m_pDataset->getName() << "] not read to its end: " << e.what());
    entries.complete = false;
  }
  if (entries.complete)
    for (QVEntryFile& other : getOtherFiles())
      entries.others.push_back({other, std::string(), QVEntryFile::State::Unstamped});
  // Every name of the index is known before any is looked up.
  for (const auto& image : entries.images) files.claim(image.entry->getFileName());
  for (const auto& report : entries.reports) files.claim(report.entry->getFileName());
  for (const auto& other : entries.others) files.claim(other.entry.getName());
  const auto find = [&](const QVEntryFile& file, std::string& found, QVEntryFile::State& state) {
    state = files.stateOf(file, found);
    entries.own = entries.own || file.isStamped();
  };
  for (auto& image : entries.images) find(image.entry->getFile(), image.file, image.state);
  for (auto& report : entries.reports) find(report.entry->getFile(), report.file, report.state);
  for (auto& other : entries.others) find(other.entry, other.file, other.state);
  m_nDicomCursor = 0;
  m_nReportCursor = 0;
  m_bDicomEnded = false;
  m_bReportEnded = false;
  return entries;
}

bool QVContentXML::readReplaced(QVFolderFiles& files, Replaced& old) {
  Entries entries = readEntries(files);
  for (auto& image : entries.images) {
    if (image.state == QVEntryFile::State::Fits && !old.fitting.count(image.file))
      old.fitting.emplace(image.file, std::move(image.entry));
    else
      old.unfit.emplace_back(std::move(image.entry), image.file);
  }
  for (const auto& other : entries.others)
    if (other.state == QVEntryFile::State::Fits) old.fittingOthers.emplace(other.file, other.entry);
  return entries.own;
}

void QVContentXML::buildIndex(const TQVString& folder, const TQVString& mask, const std::function<bool()>& goOn) {
  QVFolderFiles files(TQVFilename(folder), mask);
  open(TQVString(files.pathOf(kIndexName)));
  // An index of this system is replaced, not added to: its entries may name files that
  // were replaced since. So is one cut short, where what it lists stops at the cut;
  // another writer's that is cut short is left as it is.
  Replaced old;
  const bool whole = isWhole();
  const bool own = readReplaced(files, old);
  if (!whole && !own) {
    QV_TRACE("Content index of [" << folder << "] not written: another writer's, cut short");
    return;
  }
  if (own) create(TQVString(m_pDataset->getName()));
  // The patients and images of the files read anew (new names, or files changed since),
  // which alone may hold the image of a gone entry: a file that has its own entry's stamp
  // is that entry's image. And the reports, which are filed under the patients of the
  // images and so follow every image.
  std::vector<QVImageIdentity> images;
  std::vector<TQVString> reports;
  for (const std::string& name : files.indexFiles()) {
    if (goOn && !goOn()) return;
    const TQVString path(files.pathOf(name));
    const QVFolderFiles::Kind kind = QVFolderFiles::kindOf(name);
    if (kind == QVFolderFiles::Kind::Report) {
      reports.push_back(path);
      continue;
    }
    // A file that has its entry's stamp is the one the entry was made from.
    const auto kept = old.fitting.find(name);
    if (kept != old.fitting.end()) {
      writeEntry(*kept->second);
      continue;
    }
    const auto looked = old.fittingOthers.find(name);
    if (looked != old.fittingOthers.end()) {
      writeOther(looked->second);
      continue;
    }
    const QVEntryFile file(path);
    std::unique_ptr<QVContentDICOM> entry;
    if (kind == QVFolderFiles::Kind::Image) {
      try {
        entry = std::make_unique<QVContentDICOM>(path);
      } catch (const std::exception& e) {
        QV_TRACE("No content entry for [" << path << "]: " << e.what());
      }
    }
    if (!entry) writeOther(file);
    else if (writeEntry(*entry)) images.push_back(entry->identity());
  }
  // The entries of images whose files are gone stay, after the files of the folder, unless
  // a file read anew holds the image: a file of another name now, or one whose name
  // differs only in case. An entry whose name a file has exactly has been replaced by that
  // file's entry or record.
  for (auto& [entry, file] : old.unfit) {
    if (!file.empty() && file == std::string(entry->getFileName())) continue;
    const QVImageIdentity identity = entry->identity();
    bool held = false;
    for (const QVImageIdentity& image : images) held = held || !identity.differs(image);
    if (!held) writeEntry(*entry);
  }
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

bool QVContentXML::writeEntry(QVContentDICOM& entry) {
  try {
    entry.writeToDataset(m_pDataset.get(), m_nDicomCursor);
    ++m_nDicomCursor;
    return true;
  } catch (const std::exception& e) {
    QV_TRACE("No content entry for [" << entry.getFileName() << "]: " << e.what());
    return false;
  }
}

void QVContentXML::writeOther(const QVEntryFile& file) {
  try {
    const QVTagAddress entry(kOtherKind, m_nOtherCursor);
    writeTextValue(m_pDataset.get(), entry + QVTagAddress(kOtherName, 0), file.getName());
    file.writeToDataset(m_pDataset.get(), entry);
    ++m_nOtherCursor;
  } catch (const std::exception& e) {
    QV_TRACE("No record of [" << file.getName() << "]: " << e.what());
  }
}

std::vector<QVEntryFile> QVContentXML::getOtherFiles() {
  std::vector<QVEntryFile> files;
  if (!m_pDataset) return files;
  try {
    for (int n = 0;; ++n) {
      const QVTagAddress entry(kOtherKind, n);
      TQVString name;
      if (!readTextValue(m_pDataset.get(), entry + QVTagAddress(kOtherName, 0), name)) break;
      QVEntryFile file;
      file.readFromDataset(m_pDataset.get(), entry, name);
      if (isBareFileName(file.getName())) files.push_back(file);
    }
  } catch (const QVDataModelException&) {
    // An index without other entries answers a position above 0 with an error.
  }
  return files;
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
  const QVFolderFiles::Kind kind = QVFolderFiles::kindOf(TQVFilename(path).getFileName());
  if (kind == QVFolderFiles::Kind::Report) {
    QVContentReport(path).writeToDataset(m_pDataset.get(), m_nReportCursor);
    ++m_nReportCursor;
  } else if (kind == QVFolderFiles::Kind::NoImage) {
    throw QVException("A report's name, no image[" + path + "]");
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

TQVString readBackText(const TQVString& value) {
  TQVString text = xmlText(TQVString(utf8OrLatin1(value)));
  text.trim(kQVBlanks);
  return text;
}

bool isBareFileName(const TQVString& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string::npos;
}
