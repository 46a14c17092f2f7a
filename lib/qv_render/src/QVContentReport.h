#pragma once
#include "TQVString.h"

class IQVDataset;
class QVTagAddress;

// The content-index entry of one report file (.rtf or .bdt): its file name, and
// the patient and study of the first DICOM entry of the index, so that the
// report is listed with that study. The report file itself is never opened.
class QVContentReport {
public:
  // An empty entry, for reading.
  QVContentReport();
  // The entry of the report at path: only the file name is taken.
  explicit QVContentReport(const TQVString& path);
  ~QVContentReport();

  // Takes patient and study from dicom entry 0 of the dataset, then writes the
  // entry at the position. Throws "Element already exists" when the position is
  // taken.
  void writeToDataset(IQVDataset* dataset, int position);
  // Reads every field the entry has; true when it has patient/name.
  bool readFromDataset(IQVDataset* dataset, const QVTagAddress& entry);

  TQVString getPatientName() const { return m_strPatientName; }
  TQVString getPatientBirthDate() const { return m_strPatientBirthDate; }
  TQVString getPatientID() const { return m_strPatientID; }
  TQVString getPatientSex() const { return m_strPatientSex; }
  TQVString getStudyDescription() const { return m_strStudyDescription; }
  TQVString getStudyDate() const { return m_strStudyDate; }
  TQVString getAccessionNumber() const { return m_strAccessionNumber; }
  TQVString getFileName() const { return m_strFileName; }

private:
  struct Field;
  static const Field kFields[];

  TQVString m_strPatientName;
  TQVString m_strPatientBirthDate;
  TQVString m_strPatientID;
  TQVString m_strPatientSex;
  TQVString m_strStudyDescription;
  TQVString m_strStudyDate;
  TQVString m_strStudyTime;
  TQVString m_strBodyPart;
  TQVString m_strStudyInstanceUID;
  TQVString m_strStudyID;
  TQVString m_strAccessionNumber;
  TQVString m_strFileName;
};
