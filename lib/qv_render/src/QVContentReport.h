#pragma once
#include "TQVString.h"

class IQVDataset;
class QVTagAddress;

// The content-index entry of one report file (.rtf or .bdt): its file name, and the
// patient and study it is listed with. A report goes to its own patient or to none:
// a wrong patient would show it with another patient's images.
class QVContentReport {
public:
  // An empty entry, for reading.
  QVContentReport();
  // The entry of the report at path: the file name, and for a BDT report the patient
  // that it names (name 3101, first name 3102, birth date 3103), as "Last^First" and
  // yyyymmdd. A report that cannot be read names no patient; nothing is raised.
  explicit QVContentReport(const TQVString& path);
  ~QVContentReport();

  // Files the report under a patient of the dataset's dicom entries, then writes the
  // entry at the position: the report takes the patient and study of the dicom entry
  // that QVReportPatient::patientOfFolder finds for it (the rule the report window
  // offers it by); without one it keeps its own name and birth date.
  // Throws "Element already exists" when the position is taken.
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
  // The study the report was filed with; empty for a report filed with nobody.
  TQVString getStudyInstanceUID() const { return m_strStudyInstanceUID; }
  TQVString getFileName() const { return m_strFileName; }

private:
  struct Field;
  static const Field kFields[];

  // The dicom entry whose patient and study the report takes; -1 for none.
  int patientEntry(IQVDataset* dataset) const;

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
