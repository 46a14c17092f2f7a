/*
 * Copies selected attributes of a DICOM dataset into members and hands its geometry out as numbers
 * on request. readFromDataset keeps position, spacing and orientation as the texts it finds; the
 * three getters parse them anew at each call through readNumbers. A malformed geometry text
 * therefore surfaces in a getter, not while reading, and before the first read the getters return
 * false.
 */
#include "QVImageInfo.h"
#include "QVDicomDataset.h"
#include "QVException.h"
#include "QVStringSplitter.h"
#include "QVTagAddress.h"
#include <dcmtk/dcmdata/dcdeftag.h>
#include <initializer_list>

namespace {

QVTagAddress addressOf(const DcmTagKey& tag) {
  return QVTagAddress(tag.getGroup(), tag.getElement(), 0);
}

// The value of the first tag, or of the second when the first gives no text.
TQVString readEither(QVDicomDataset& dataset, const DcmTagKey& current, const DcmTagKey& older) {
  TQVString text;
  dataset.getString(addressOf(current), text);
  if (text.empty()) dataset.getString(addressOf(older), text);
  return text;
}

// The leading numbers of a backslash-separated list, empty pieces dropped.
bool readNumbers(const TQVString& text, std::initializer_list<float*> outputs) {
  const QVStringSplitter splitter(text, "\\", false);
  const std::vector<TQVString>& pieces = splitter.getTokens();
  if (pieces.empty()) return false;
  // Checked before the first assignment, so too short a list leaves the outputs untouched. Surplus
  // numbers are ignored: 1\2\3 read for two outputs gives 1 and 2.
  if (pieces.size() < outputs.size())
    throw QVException("Too few numbers in geometry value [" + text + "]", __FILE__, __LINE__);
  auto piece = pieces.begin();
  for (float* output : outputs) *output = (piece++)->toFloat();
  return true;
}

}  // namespace

QVImageInfo::QVImageInfo() : QVRegID(0) {}

QVImageInfo::~QVImageInfo() = default;

void QVImageInfo::readFromDataset(QVDicomDataset& dataset, const QVDateTime& extra, int extra1,
                                  int extra2, int extra3, int extra4) {
  dataset.getString(addressOf(DCM_SOPClassUID), m_strSOPClassUID);
  dataset.getString(addressOf(DCM_SOPInstanceUID), m_strSOPInstanceUID);
  dataset.getString(addressOf(DCM_ImageComments), m_strImageComments);
  dataset.getString(addressOf(DCM_PhotometricInterpretation), m_strPhotometric);

  QVDate date;
  try {
    // Parsed into a local that is copied only after getDate returns, so a failed parse leaves no
    // half-filled date. The time has its own try below, so either value survives a failure of the
    // other.
    QVDate read;
    dataset.getDate(addressOf(DCM_ContentDate), read);
    date = read;
  } catch (const std::exception&) {
  }
  OFTime time;
  try {
    OFTime read;
    dataset.getTime(addressOf(DCM_ContentTime), read);
    time = read;
  } catch (const std::exception&) {
  }
  m_dtContent = QVDateTime(date, time);

  // No try surrounds these reads: an exception leaves with the texts and content date above
  // already replaced.
  dataset.getSint32(addressOf(DCM_InstanceNumber), m_nInstanceNumber);
  dataset.getUint16(addressOf(DCM_Rows), m_nRows);
  dataset.getUint16(addressOf(DCM_Columns), m_nColumns);
  dataset.getUint16(addressOf(DCM_BitsAllocated), m_nBitsAllocated);
  dataset.getUint16(addressOf(DCM_BitsStored), m_nBitsStored);

  m_dtExtra = extra;
  m_nExtra1 = extra1;
  m_nExtra2 = extra2;
  m_nExtra3 = extra3;
  m_nExtra4 = extra4;

  // Imager Pixel Spacing is measured at the detector, not in the patient; the stored text does not
  // tell which tag it came from.
  m_strPixelSpacing = readEither(dataset, DCM_PixelSpacing, DCM_ImagerPixelSpacing);
  m_strImagePosition = readEither(dataset, DCM_ImagePositionPatient, DCM_RETIRED_ImagePosition);
  m_strImageOrientation =
      readEither(dataset, DCM_ImageOrientationPatient, DCM_RETIRED_ImageOrientation);
}

bool QVImageInfo::getImagePosition(float& x, float& y, float& z) const {
  return readNumbers(m_strImagePosition, {&x, &y, &z});
}

bool QVImageInfo::getPixelSpacing(float& x, float& y) const {
  return readNumbers(m_strPixelSpacing, {&x, &y});
}

bool QVImageInfo::getImageOrientation(float& rowX, float& rowY, float& rowZ, float& colX,
                                      float& colY, float& colZ) const {
  return readNumbers(m_strImageOrientation, {&rowX, &rowY, &rowZ, &colX, &colY, &colZ});
}
