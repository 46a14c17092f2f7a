/*
 * Fills one content-index entry from a DICOM file, writes it to an index dataset and reads it
 * back. A single table pairs each stored text with its index path and, where there is one, its
 * DICOM tag, and the constructor, writeToDataset and readFromDataset all walk it, so the two
 * directions can't drift apart. Values without a tag are worked out by the constructor after the
 * tagged ones. The file's stamp lives in m_file and travels beside the table: it is written and
 * read under the same entry address, and identity tells from it whether the entry is stamped.
 */
#include "QVContentDICOM.h"
#include "IQVDataElement.h"
#include "QVContentXML.h"
#include "QVDicomDataset.h"
#include "QVException.h"
#include "QVImageIdentity.h"
#include "QVImageInfo.h"
#include "QVScout.h"
#include "QVTagAddress.h"
#include "TQVFilename.h"
#include <dcmtk/dcmdata/dcdeftag.h>
#include <memory>
#include <string>

// Fields in the order they are written and read, with the tag each one is read
// from; the geometry, the scout flag and the file name have none.
struct QVContentDICOM::Field {
  // A pointer to member, so one static table serves every entry object; it is applied with
  // this->*value.
  TQVString QVContentDICOM::*value;
  // Relative to the entry: writeToDataset and readFromDataset append it to an address such as
  // "dicom" at position 2.
  const char* path;
  DcmTagKey tag;
};

namespace {
// Fields without a tag of their own.
const DcmTagKey kNoTag;

TQVString numberText(float value) { return TQVString(static_cast<double>(value)); }

}  // namespace

// A row added here is at once written and read back, and also filled from the file if it has a
// tag. The rows copy kNoTag during start-up, so kNoTag must stay defined above the table in this
// file; otherwise its copies would not compare equal to it later.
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

// The stamp is taken before the file is read: a file that changes meanwhile has another
// stamp than its entry, and is read again.
QVContentDICOM::QVContentDICOM(const TQVString& path) : m_file(path) {
  QVDicomDataset dataset{TQVFilename(path)};
  // A file without pixel data (a header alone, a presentation state) is no image.
  if (!dataset.hasPixelData()) throw QVException("No pixel data[" + path + "]");
  for (const Field& field : kFields) {
    if (field.tag == kNoTag) continue;
    // The element returned is owned here and freed on each round.
    const std::unique_ptr<IQVDataElement> element(
        dataset.getElement(QVTagAddress(field.tag.getGroup(), field.tag.getElement(), 0)));
    // A tag the file lacks gives no element and leaves the text empty; it is no error.
    if (element) this->*field.value = element->getString();
  }

  // Geometry fields are set only once all three values are read; a value the
  // file has under neither of its tags leaves its own fields empty.
  try {
    // The slice location is not at stake in this block: it has a tag of its own and was read as
    // text above, so it stays when the geometry fails.
    QVImageInfo info;
    info.readFromDataset(dataset, QVDateTime(), 0, 0, 0, 0);
    float position[3] = {}, spacing[2] = {}, orientation[6] = {};
    const bool hasPosition = info.getImagePosition(position[0], position[1], position[2]);
    const bool hasSpacing = info.getPixelSpacing(spacing[0], spacing[1]);
    const bool hasOrientation =
        info.getImageOrientation(orientation[0], orientation[1], orientation[2], orientation[3],
                                 orientation[4], orientation[5]);
    if (hasPosition) {
      m_strImagePositionX = numberText(position[0]);
      m_strImagePositionY = numberText(position[1]);
      m_strImagePositionZ = numberText(position[2]);
    }
    // The first three numbers are the row direction, the last three the column direction: 1, 0, 0,
    // 0, 1, 0 gives row (1, 0, 0) and column (0, 1, 0).
    if (hasOrientation) {
      m_strOrientationRowX = numberText(orientation[0]);
      m_strOrientationRowY = numberText(orientation[1]);
      m_strOrientationRowZ = numberText(orientation[2]);
      m_strOrientationColX = numberText(orientation[3]);
      m_strOrientationColY = numberText(orientation[4]);
      m_strOrientationColZ = numberText(orientation[5]);
    }
    if (hasSpacing) {
      m_strPixelSpacingX = numberText(spacing[0]);
      m_strPixelSpacingY = numberText(spacing[1]);
    }
  } catch (const std::exception&) {
  }

  // Stands outside the try block, so a failed classification ends the construction, whereas failed
  // geometry merely leaves fields empty.
  m_strScout = QVScout(path).isScout() ? "1" : "0";
  m_strFileName = m_file.getName();
  // Has no row in the table, so it never reaches the index.
  m_strFilePath = path;
}

QVContentDICOM::~QVContentDICOM() = default;

void QVContentDICOM::writeToDataset(IQVDataset* dataset, int position) {
  if (!dataset) return;
  const QVTagAddress entry("dicom", position);
  // Empty values are written as well. This matters for patient/name, because readEntry in
  // QVContentXML takes an entry without it as the end of the list.
  for (const Field& field : kFields)
    writeTextValue(dataset, entry + QVTagAddress(field.path, 0), this->*field.value);
  m_file.writeToDataset(dataset, entry);
}

// The values are matched by position, and six of them are texts, so a swapped pair would still
// compile. The second one is true when the entry's stamp has a size.
QVImageIdentity QVContentDICOM::identity() const {
  return QVImageIdentity{true,
                         !m_file.getSize().empty(),
                         m_strPatientName,
                         m_strPatientID,
                         m_strPatientBirthDate,
                         m_strStudyInstanceUID,
                         m_strSeriesInstanceUID,
                         m_strSOPInstanceUID};
}

bool QVContentDICOM::readFromDataset(IQVDataset* dataset, const QVTagAddress& entry) {
  if (!dataset) return false;
  bool present = false;
  for (const Field& field : kFields) {
    // A field missing from the entry leaves its member as it was, which is empty in a new object,
    // and the loop goes on to the next.
    const bool found = readTextValue(dataset, entry + QVTagAddress(field.path, 0), this->*field.value);
    // The row is recognised by its member pointer, so the result doesn't depend on where
    // patient/name stands in the table.
    if (field.value == &QVContentDICOM::m_strPatientName) present = found;
  }
  // Must follow the loop, which has just read the file name passed in here.
  m_file.readFromDataset(dataset, entry, m_strFileName);
  // Written again as the file system gives the name, as an entry made from the file.
  m_strFileName = m_file.getName();
  return present;
}
