#pragma once
// The library's parse of one dataset handle: DCMTK's reading of the handle's
// bytes, kept in the handle's Parse slot until P_FreeOffisDataset.
#include "RenderRecords.h"

#include <cstdint>
#include <memory>
#include <string>

class DcmElement;
class DcmFileFormat;
class DcmItem;
class DcmTagKey;
class DicomImage;
class QVDicomCharset;

namespace render {

class RenderDataset {
public:
  ~RenderDataset();

  // The parse of the handle, made (or made anew) when needed; null when the
  // handle holds no bytes or the bytes are no DICOM data.
  static RenderDataset* of(TDatasetHandle* handle);
  // Drops the parse of the handle.
  static void release(TDatasetHandle* handle);
  // A parse of the header of the bytes for one caller alone, for the check of a
  // whole file: kept in no handle, never among the parses whose pixels are held, and
  // without the pixel data's value; null for bytes that hold no DICOM data.
  static std::unique_ptr<RenderDataset> alone(const uint8_t* bytes, uint64_t size);

  // The element in the dataset (group 0002: in the meta header), or null.
  DcmElement* find(uint16_t group, uint16_t element) const;
  DcmItem& dataset() const;
  // The value as UTF-8, converted from the file's character set where the VR
  // carries text; false when the element has no text form. A value stored as
  // UN is read as the VR the dictionary gives its tag, when that is a text VR.
  bool text(DcmElement* element, std::string& out);
  // Shortcut: the value of a top-level element as UTF-8, trimmed, "" when absent.
  std::string text(const DcmTagKey& tag);
  // True when the bytes end before the dataset does.
  bool truncated() const { return m_truncated; }
  // True when the bytes end early: the reading stopped, encapsulated pixel data lack
  // their delimiter, or an image (Rows, or an image storage class in the dataset or
  // the meta header) stands without its pixel data, as in a file cut between two
  // elements.
  bool endsEarly() const;

  // The image of one frame, decoded and ready for windowing, or null when the
  // pixel data cannot be decoded or the header claims frames that do not fit
  // it. Valid until the next call for any dataset.
  DicomImage* frameImage(int32_t frame, bool& incomplete);
  int32_t frameCount() const;
  // The native pixel data value of an intact file as it stands in the bytes,
  // with its length; null when the value is elsewhere or encapsulated.
  const uint8_t* pixelBytes(uint64_t& length) const;

private:
  RenderDataset(const uint8_t* bytes, uint64_t size);
  bool parse();
  bool readAgain();
  bool preparePixels();
  void releasePixels();
  const QVDicomCharset& charset();
  friend class PixelHolders;

  const uint8_t* m_bytes;
  uint64_t m_size;
  std::unique_ptr<DcmFileFormat> m_file;
  std::unique_ptr<QVDicomCharset> m_charset;
  bool m_truncated = false;
  bool m_undelimited = false;
  bool m_headerOnly = false;   // a parse for the check of a whole file: pixel data not read
  bool m_pixelHeader = false;  // ... but their header is there
  bool m_pixelsReleased = false;
  bool m_pixelsComplete = false;
  std::unique_ptr<DicomImage> m_image;
  int32_t m_imageFrame = -1;
  bool m_imageIncomplete = false;
};

}  // namespace render
