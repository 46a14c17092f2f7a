#pragma once
#include "TQVString.h"

class IQVDataset;
class QVTagAddress;

// The content-index entry of one DICOM file: patient, study, series and image
// values as the file holds them, the image geometry as single numbers, the
// scout flag ("1" or "0") and the file name.
class QVContentDICOM {
public:
  // An empty entry, for reading.
  QVContentDICOM();
  // Reads the file at path. Throws when the file cannot be read as DICOM, holds
  // no pixel data, or the scout classification fails. Geometry that cannot be read leaves the eleven
  // numbers empty; a geometry value the file does not have leaves its own empty.
  explicit QVContentDICOM(const TQVString& path);
  ~QVContentDICOM();

  // Writes every field but the path as dicom entry number position. Throws
  // "Element already exists" when the position is taken.
  void writeToDataset(IQVDataset* dataset, int position);
  // Reads every field the entry has; true when it has patient/name.
  bool readFromDataset(IQVDataset* dataset, const QVTagAddress& entry);

  TQVString getPatientName() const { return m_strPatientName; }
  TQVString getPatientBirthDate() const { return m_strPatientBirthDate; }
  TQVString getPatientID() const { return m_strPatientID; }
  TQVString getPatientSex() const { return m_strPatientSex; }
  TQVString getStudyDescription() const { return m_strStudyDescription; }
  TQVString getStudyDate() const { return m_strStudyDate; }
  TQVString getSeriesDescription() const { return m_strSeriesDescription; }
  TQVString getSeriesInstanceUID() const { return m_strSeriesInstanceUID; }
  TQVString getSeriesNumber() const { return m_strSeriesNumber; }
  TQVString getModality() const { return m_strModality; }
  TQVString getSOPInstanceUID() const { return m_strSOPInstanceUID; }
  TQVString getImageNumber() const { return m_strImageNumber; }
  TQVString getScout() const { return m_strScout; }
  TQVString getFileName() const { return m_strFileName; }
  // Empty for an entry read from an index.
  TQVString getFilePath() const { return m_strFilePath; }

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
  TQVString m_strFilePath;
};
