#pragma once
#include "QVEntryFile.h"
#include "TQVString.h"

class IQVDataset;
class QVTagAddress;
struct QVImageIdentity;

// The content-index entry of one DICOM file: patient, study, series and image
// values as the file holds them, the image geometry as single numbers, the
// scout flag ("1" or "0") and the file name. An entry this system writes also keeps
// the file's stamp as it was read (QVEntryFile), so that a reader can tell whether the
// file at the name is still the one the entry was made from.
class QVContentDICOM {
public:
  using FileState = QVEntryFile::State;

  // An empty entry, for reading.
  QVContentDICOM();
  // Reads the file at path, its stamp taken first. Throws when the file cannot be
  // read as DICOM, holds no pixel data, or the scout classification fails. Geometry that cannot be read leaves the eleven
  // numbers empty; a geometry value the file does not have leaves its own empty.
  explicit QVContentDICOM(const TQVString& path);
  ~QVContentDICOM();

  // Writes every field but the path as dicom entry number position. Throws
  // "Element already exists" when the position is taken.
  void writeToDataset(IQVDataset* dataset, int position);
  // Reads every field the entry has; true when it has patient/name.
  bool readFromDataset(IQVDataset* dataset, const QVTagAddress& entry);
  // The file at path against the stamp the entry keeps (QVEntryFile::stateOf).
  FileState fileState(const TQVString& path) const { return m_file.stateOf(path); }
  // The patient and image the entry names; whole for an entry this system made (it
  // keeps a stamp), which gives every field as the file did.
  QVImageIdentity identity() const;

  TQVString getPatientName() const { return m_strPatientName; }
  TQVString getPatientBirthDate() const { return m_strPatientBirthDate; }
  TQVString getPatientID() const { return m_strPatientID; }
  TQVString getPatientSex() const { return m_strPatientSex; }
  TQVString getStudyDescription() const { return m_strStudyDescription; }
  TQVString getStudyDate() const { return m_strStudyDate; }
  TQVString getStudyInstanceUID() const { return m_strStudyInstanceUID; }
  TQVString getSeriesDescription() const { return m_strSeriesDescription; }
  TQVString getSeriesInstanceUID() const { return m_strSeriesInstanceUID; }
  TQVString getSeriesNumber() const { return m_strSeriesNumber; }
  TQVString getModality() const { return m_strModality; }
  TQVString getSOPInstanceUID() const { return m_strSOPInstanceUID; }
  TQVString getImageNumber() const { return m_strImageNumber; }
  TQVString getScout() const { return m_strScout; }
  // The name of the file with its bytes as the file system gives them.
  TQVString getFileName() const { return m_file.getName(); }
  // Empty for an entry read from an index.
  TQVString getFilePath() const { return m_strFilePath; }
  // The file's name and stamp when the entry was made.
  const QVEntryFile& getFile() const { return m_file; }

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
  TQVString m_strSeriesDescription;
  TQVString m_strSeriesDate;
  TQVString m_strSeriesTime;
  TQVString m_strProtocolName;
  TQVString m_strSeriesInstanceUID;
  TQVString m_strSeriesNumber;
  TQVString m_strModality;
  TQVString m_strImageComment;
  TQVString m_strImageDate;
  TQVString m_strImageTime;
  TQVString m_strSOPInstanceUID;
  TQVString m_strImageNumber;
  TQVString m_strImagePositionX;
  TQVString m_strImagePositionY;
  TQVString m_strImagePositionZ;
  TQVString m_strOrientationRowX;
  TQVString m_strOrientationRowY;
  TQVString m_strOrientationRowZ;
  TQVString m_strOrientationColX;
  TQVString m_strOrientationColY;
  TQVString m_strOrientationColZ;
  TQVString m_strPixelSpacingX;
  TQVString m_strPixelSpacingY;
  TQVString m_strSliceLocation;
  TQVString m_strScout;
  TQVString m_strFileName;
  QVEntryFile m_file;
  TQVString m_strFilePath;
};
