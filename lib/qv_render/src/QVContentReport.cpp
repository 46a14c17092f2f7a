#include "QVContentReport.h"
#include "QVContentXML.h"
#include "QVTagAddress.h"
#include "TQVFilename.h"

// Fields in the order they are written and read; the study is copied from dicom
// entry 0, the accession number is read only.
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

QVContentReport::QVContentReport() = default;

QVContentReport::QVContentReport(const TQVString& path)
    : m_strFileName(TQVFilename(path).getFileName()) {}

QVContentReport::~QVContentReport() = default;

void QVContentReport::writeToDataset(IQVDataset* dataset, int position) {
  if (!dataset) return;
  for (const Field& field : kFields)
    if (field.fromStudy) readTextValue(dataset, QVTagAddress(std::string("dicom/") + field.path, 0),
                                       this->*field.value);
  const QVTagAddress entry("report", position);
  for (const Field& field : kFields)
    if (field.written) writeTextValue(dataset, entry + QVTagAddress(field.path, 0), this->*field.value);
}

bool QVContentReport::readFromDataset(IQVDataset* dataset, const QVTagAddress& entry) {
  if (!dataset) return false;
  bool present = false;
  for (const Field& field : kFields) {
    const bool found = readTextValue(dataset, entry + QVTagAddress(field.path, 0), this->*field.value);
    if (field.value == &QVContentReport::m_strPatientName) present = found;
  }
  return present;
}
