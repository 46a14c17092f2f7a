#pragma once
#include "QVEntryFile.h"
#include "TQVString.h"

class IQVDataset;
class QVReportPatient;
class QVTagAddress;

// The content-index entry of one report file (.rtf or .bdt): its file name, and the
// patient and study it is listed with. A report goes to its own patient or to none:
// a wrong patient would show it with another patient's images.
class QVContentReport {
public:
  // An empty entry, for reading.
  QVContentReport();
  // The entry of the report at path: the file's name and stamp (taken first), and the
  // patient that the report names (patientOfFile). Nothing is raised.
  explicit QVContentReport(const TQVString& path);
  ~QVContentReport();

  // The patient that the report file names as it is now: for a BDT report its name (3101,
  // first name 3102) and birth date (3103), as "Last^First" and yyyymmdd; an RTF report,
  // or a file that cannot be read, names none.
  static QVReportPatient patientOfFile(const TQVString& path);
  // A report whose name ends in "rtf" (any case) is an RTF document; any other is a BDT.
  static bool isRtf(const TQVString& path);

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
  // The name of the file with its bytes as the file system gives them.
  TQVString getFileName() const { return m_file.getName(); }
  // The file's name and stamp when the entry was made; no stamp in an entry of another
  // writer or of an earlier form.
  const QVEntryFile& getFile() const { return m_file; }

private:
  struct Field;
  static const Field kFields[];

  // The dicom entry whose patient and study the report takes; -1 for none.
  int patientEntry(IQVDataset* dataset) const;
  // The name and birth date that the report file names, as the entry keeps them.
  static void readPatient(const TQVString& path, TQVString& name, TQVString& birthDate);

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
  QVEntryFile m_file;
};
