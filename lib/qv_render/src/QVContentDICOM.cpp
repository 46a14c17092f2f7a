#include "QVContentDICOM.h"
#include "QVContentXML.h"
#include "QVTagAddress.h"
#include <dcmtk/dcmdata/dcdeftag.h>

// Fields in the order they are written and read, with the tag each one is read
// from; the geometry, the scout flag and the file name have none.
struct QVContentDICOM::Field {
  TQVString QVContentDICOM::*value;
  const char* path;
  DcmTagKey tag;
};

namespace {
// Fields without a tag of their own.
const DcmTagKey kNoTag;
}  // namespace

const QVContentDICOM::Field QVContentDICOM::kFields[] = {
    {&QVContentDICOM::m_strPatientName, "patient/name", DCM_PatientName},
    {&QVContentDICOM::m_strPatientBirthDate, "patient/birthdate", DCM_PatientBirthDate},
    {&QVContentDICOM::m_strPatientID, "patient/id", DCM_PatientID},
    {&QVContentDICOM::m_strPatientSex, "patient/sex", DCM_PatientSex},
    {&QVContentDICOM::m_strStudyDescription, "study/description", DCM_StudyDescription},
    {&QVContentDICOM::m_strStudyDate, "study/studydate", DCM_StudyDate},
    {&QVContentDICOM::m_strStudyTime, "study/studytime", DCM_StudyTime},
    {&QVContentDICOM::m_strBodyPart, "study/bodypart", DCM_BodyPartExamined},
    {&QVContentDICOM::m_strStudyInstanceUID, "study/studyinstanceuid", DCM_StudyInstanceUID},
    {&QVContentDICOM::m_strStudyID, "study/studyid", DCM_StudyID},
    {&QVContentDICOM::m_strAccessionNumber, "study/accnumber", DCM_AccessionNumber},
    {&QVContentDICOM::m_strSeriesDescription, "series/description", DCM_SeriesDescription},
    {&QVContentDICOM::m_strSeriesDate, "series/seriesdate", DCM_SeriesDate},
    {&QVContentDICOM::m_strSeriesTime, "series/seriestime", DCM_SeriesTime},
    {&QVContentDICOM::m_strProtocolName, "series/protocolname", DCM_ProtocolName},
    {&QVContentDICOM::m_strSeriesInstanceUID, "series/seriesinstanceuid", DCM_SeriesInstanceUID},
    {&QVContentDICOM::m_strSeriesNumber, "series/seriesnumber", DCM_SeriesNumber},
    {&QVContentDICOM::m_strModality, "series/modality", DCM_Modality},
    {&QVContentDICOM::m_strImageComment, "image/comment", DCM_ImageComments},
    {&QVContentDICOM::m_strImageDate, "image/imagedate", DCM_ContentDate},
    {&QVContentDICOM::m_strImageTime, "image/imagetime", DCM_ContentTime},
    {&QVContentDICOM::m_strSOPInstanceUID, "image/sopinstanceuid", DCM_SOPInstanceUID},
    {&QVContentDICOM::m_strImageNumber, "image/imagenumber", DCM_InstanceNumber},
    {&QVContentDICOM::m_strImagePositionX, "image/impospatx", kNoTag},
    {&QVContentDICOM::m_strImagePositionY, "image/impospaty", kNoTag},
    {&QVContentDICOM::m_strImagePositionZ, "image/impospatz", kNoTag},
    {&QVContentDICOM::m_strOrientationRowX, "image/imorientrowx", kNoTag},
    {&QVContentDICOM::m_strOrientationRowY, "image/imorientrowy", kNoTag},
    {&QVContentDICOM::m_strOrientationRowZ, "image/imorientrowz", kNoTag},
    {&QVContentDICOM::m_strOrientationColX, "image/imorientcolx", kNoTag},
    {&QVContentDICOM::m_strOrientationColY, "image/imorientcoly", kNoTag},
    {&QVContentDICOM::m_strOrientationColZ, "image/imorientcolz", kNoTag},
    {&QVContentDICOM::m_strPixelSpacingX, "image/pixelspacingx", kNoTag},
    {&QVContentDICOM::m_strPixelSpacingY, "image/pixelspacingy", kNoTag},
    {&QVContentDICOM::m_strSliceLocation, "image/slicelocation", DCM_SliceLocation},
    {&QVContentDICOM::m_strScout, "image/scout", kNoTag},
    {&QVContentDICOM::m_strFileName, "image/filename", kNoTag},
};

QVContentDICOM::QVContentDICOM() = default;

QVContentDICOM::~QVContentDICOM() = default;

void QVContentDICOM::writeToDataset(IQVDataset* dataset, int position) {
  if (!dataset) return;
  const QVTagAddress entry("dicom", position);
  for (const Field& field : kFields)
    writeTextValue(dataset, entry + QVTagAddress(field.path, 0), this->*field.value);
}

bool QVContentDICOM::readFromDataset(IQVDataset* dataset, const QVTagAddress& entry) {
  if (!dataset) return false;
  bool present = false;
  for (const Field& field : kFields) {
    const bool found = readTextValue(dataset, entry + QVTagAddress(field.path, 0), this->*field.value);
    if (field.value == &QVContentDICOM::m_strPatientName) present = found;
  }
  return present;
}
