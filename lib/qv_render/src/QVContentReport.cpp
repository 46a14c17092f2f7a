#include "QVContentReport.h"
#include "Bdt.h"
#include "QVContentXML.h"
#include "QVDataModelException.h"
#include "QVReportPatient.h"
#include "QVTagAddress.h"
#include "TQVFilename.h"
#include <vector>

// Fields in the order they are written and read; patient and study are copied from
// the dicom entry the report is filed under, the accession number is read only.
struct QVContentReport::Field {
  TQVString QVContentReport::*value;
  const char* path;
  bool fromStudy;
  bool written;
};

const QVContentReport::Field QVContentReport::kFields[] = {
    {&QVContentReport::m_strPatientName, "patient/name", true, true},
    {&QVContentReport::m_strPatientBirthDate, "patient/birthdate", true, true},
    {&QVContentReport::m_strPatientID, "patient/id", true, true},
    {&QVContentReport::m_strPatientSex, "patient/sex", true, true},
    {&QVContentReport::m_strStudyDescription, "study/description", true, true},
    {&QVContentReport::m_strStudyDate, "study/studydate", true, true},
    {&QVContentReport::m_strStudyTime, "study/studytime", true, true},
    {&QVContentReport::m_strBodyPart, "study/bodypart", true, true},
    {&QVContentReport::m_strStudyInstanceUID, "study/studyinstanceuid", true, true},
    {&QVContentReport::m_strStudyID, "study/studyid", true, true},
    {&QVContentReport::m_strAccessionNumber, "study/accnumber", false, false},
    {&QVContentReport::m_strFileName, "info/filename", false, true},
};

namespace {

const char* const kBlanks = " \t";

TQVString trimmed(TQVString text) { return text.trim(kBlanks); }

// A BDT birth date as the index holds dates, yyyymmdd; a text that is no date stays
// as it is.
TQVString indexDateOfBdt(const TQVString& date) {
  const std::string digits = TBDTParser::DateDigits(date);
  return digits.empty() ? date : TQVString(digits.substr(4, 4) + digits.substr(2, 2) + digits.substr(0, 2));
}

// The patients of the dicom entries (name, birth date and Patient ID), in their order,
// up to the first entry without a patient name.
std::vector<QVReportPatient> entryPatients(IQVDataset* dataset) {
  std::vector<QVReportPatient> patients;
  try {
    for (int n = 0;; ++n) {
      const QVTagAddress entry("dicom", n);
      TQVString name, birthDate, id;
      if (!readTextValue(dataset, entry + QVTagAddress("patient/name", 0), name)) break;
      readTextValue(dataset, entry + QVTagAddress("patient/birthdate", 0), birthDate);
      readTextValue(dataset, entry + QVTagAddress("patient/id", 0), id);
      patients.emplace_back(name, birthDate, id);
    }
  } catch (const QVDataModelException&) {
    // An index without dicom entries answers a position above 0 with an error.
  }
  return patients;
}

}  // namespace

QVContentReport::QVContentReport() = default;

// The stamp is taken before the file is read: a report that changes meanwhile has
// another stamp than its entry, and is read again.
QVContentReport::QVContentReport(const TQVString& path) : m_file(path) {
  m_strFileName = m_file.getName();
  readPatient(path, m_strPatientName, m_strPatientBirthDate);
}

bool QVContentReport::isRtf(const TQVString& path) {
  return path.size() >= 3 && TQVString(path.substr(path.size() - 3)).toLower() == "rtf";
}

void QVContentReport::readPatient(const TQVString& path, TQVString& name, TQVString& birthDate) {
  if (isRtf(path)) return;
  const TBDTParser report(path);
  const TQVString last = trimmed(report.GetText(3101));
  const TQVString first = trimmed(report.GetText(3102));
  // Family and first name stay apart, also where the family name has blanks of its own.
  if (!last.empty() || !first.empty()) name = last + "^" + first;
  birthDate = indexDateOfBdt(trimmed(report.GetText(3103)));
}

QVReportPatient QVContentReport::patientOfFile(const TQVString& path) {
  TQVString name, birthDate;
  readPatient(path, name, birthDate);
  return QVReportPatient(name, birthDate);
}

QVContentReport::~QVContentReport() = default;

int QVContentReport::patientEntry(IQVDataset* dataset) const {
  return QVReportPatient(m_strPatientName, m_strPatientBirthDate).patientOfFolder(entryPatients(dataset));
}

void QVContentReport::writeToDataset(IQVDataset* dataset, int position) {
  if (!dataset) return;
  const int patient = patientEntry(dataset);
  if (patient >= 0) {
    const QVTagAddress from("dicom", patient);
    for (const Field& field : kFields)
      if (field.fromStudy) readTextValue(dataset, from + QVTagAddress(field.path, 0), this->*field.value);
  }
  const QVTagAddress entry("report", position);
  for (const Field& field : kFields)
    if (field.written) writeTextValue(dataset, entry + QVTagAddress(field.path, 0), this->*field.value);
  m_file.writeToDataset(dataset, entry);
}

bool QVContentReport::readFromDataset(IQVDataset* dataset, const QVTagAddress& entry) {
  if (!dataset) return false;
  bool present = false;
  for (const Field& field : kFields) {
    const bool found = readTextValue(dataset, entry + QVTagAddress(field.path, 0), this->*field.value);
    if (field.value == &QVContentReport::m_strPatientName) present = found;
  }
  m_file.readFromDataset(dataset, entry, m_strFileName);
  // Written again as the file system gives the name, as an entry made from the file.
  m_strFileName = m_file.getName();
  return present;
}
