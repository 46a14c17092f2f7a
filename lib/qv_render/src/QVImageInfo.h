#pragma once
#include "QVDateTime.h"
#include "QVRegID.h"
#include "TQVString.h"
#include <cstdint>

class QVDicomDataset;

// A description of one image read from its DICOM dataset: identity, content
// date and time, size, and the geometry texts (position, orientation, pixel
// spacing), each from its current tag or, when that is empty, its older one.
class QVImageInfo : public QVRegID {
public:
  QVImageInfo();
  ~QVImageInfo() override;

  // The date-time and the four numbers are kept for the caller. Throws when the
  // instance number, rows, columns or bit depths cannot be read as integers; a
  // content date or time that cannot be parsed stays at its default.
  void readFromDataset(QVDicomDataset& dataset, const QVDateTime& extra, int extra1, int extra2,
                       int extra3, int extra4);

  // The numbers of a geometry text, in the C locale. False, outputs untouched,
  // when the image has no such value; throws QVException when the text has
  // fewer numbers than asked for or one is beyond the float range.
  bool getImagePosition(float& x, float& y, float& z) const;
  bool getPixelSpacing(float& x, float& y) const;
  bool getImageOrientation(float& rowX, float& rowY, float& rowZ, float& colX, float& colY,
                           float& colZ) const;

private:
  TQVString m_strSOPInstanceUID;
  TQVString m_strSOPClassUID;
  QVDateTime m_dtContent;
  TQVString m_strImageComments;
  int32_t m_nInstanceNumber = 0;
  TQVString m_strPhotometric;
  uint16_t m_nRows = 0;
  uint16_t m_nColumns = 0;
  uint16_t m_nBitsAllocated = 0;
  uint16_t m_nBitsStored = 0;
  int m_nExtra1 = 0;
  int m_nExtra2 = 0;
  int m_nExtra3 = 0;
  int m_nExtra4 = 0;
  QVDateTime m_dtExtra;
  TQVString m_strPixelSpacing;
  TQVString m_strImagePosition;
  TQVString m_strImageOrientation;
};
