#include "ToolkitFrame.h"

#include "RenderDataset.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcvrus.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <cstring>
#include <vector>

namespace render {

namespace {

// A VOI table attached to the window record, with the first mapped value of
// the file's own table. DCMTK keeps pointers into data and descriptor, so they
// must outlive the output that uses the table.
bool applyAttachedTable(DicomImage& image, RenderDataset& ds, const TWindowParams& window, DcmUnsignedShort& data,
                        DcmUnsignedShort& descriptor) {
  if (window.HasVoiLut != 1 || window.VoiLutCount <= 0 || window.VoiLutCount > 65536 || !window.VoiLutData)
    return false;
  Uint16 firstMapped = 0;
  DcmItem* item = nullptr;
  if (ds.dataset().findAndGetSequenceItem(DCM_VOILUTSequence, item, 0).good() && item)
    item->findAndGetUint16(DCM_LUTDescriptor, firstMapped, 1);
  data.putUint16Array(window.VoiLutData, static_cast<unsigned long>(window.VoiLutCount));
  const Uint16 values[3] = {static_cast<Uint16>(window.VoiLutCount == 65536 ? 0 : window.VoiLutCount), firstMapped,
                            static_cast<Uint16>(window.VoiLutBits)};
  descriptor.putUint16Array(values, 3);
  return image.setVoiLut(data, descriptor) != 0;
}

// Writes the frame's 8-bit output into the bitmap's rows, bottom row first
// (colour as blue, green, red). A grey frame without row padding is rendered
// straight into the bitmap and its rows are turned around.
bool writePixels(DicomImage& image, TDisplayBitmap& bitmap, bool grey) {
  const int32_t columns = bitmap.Width, rows = bitmap.Height;
  const size_t rowBytes = static_cast<size_t>(columns) * (grey ? 1 : 3);
  if (grey && static_cast<size_t>(bitmap.BytesPerLine) == rowBytes &&
      image.getOutputData(bitmap.Data, rowBytes * static_cast<size_t>(rows), 8, 0)) {
    std::vector<uint8_t> line(rowBytes);
    for (int32_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
      uint8_t* a = bitmap.Data + static_cast<size_t>(top) * rowBytes;
      uint8_t* b = bitmap.Data + static_cast<size_t>(bottom) * rowBytes;
      std::memcpy(line.data(), a, rowBytes);
      std::memcpy(a, b, rowBytes);
      std::memcpy(b, line.data(), rowBytes);
    }
    return true;
  }
  const auto* pixels = static_cast<const uint8_t*>(image.getOutputData(8, 0, 0));
  if (!pixels) return false;
  for (int32_t y = 0; y < rows; ++y) {
    uint8_t* out = bitmap.Data + static_cast<size_t>(rows - 1 - y) * bitmap.BytesPerLine;
    const uint8_t* in = pixels + static_cast<size_t>(y) * rowBytes;
    if (grey) {
      std::memcpy(out, in, rowBytes);
    } else {
      for (int32_t x = 0; x < columns; ++x) {
        out[3 * x] = in[3 * x + 2];
        out[3 * x + 1] = in[3 * x + 1];
        out[3 * x + 2] = in[3 * x];
      }
    }
  }
  image.deleteOutputData();
  return true;
}

}  // namespace

bool ToolkitFrame::open(RenderDataset& ds, int32_t frame, const TWindowParams& window, bool sigmoid) {
  m_image = ds.frameImage(frame, m_incomplete);
  if (!m_image) return false;
  m_ds = &ds;
  m_window = &window;
  m_grey = m_image->isMonochrome() != 0;
  if (m_grey && sigmoid) m_image->setVoiLutFunction(EFV_Sigmoid);
  return true;
}

int32_t ToolkitFrame::columns() const { return static_cast<int32_t>(m_image->getWidth()); }

int32_t ToolkitFrame::rows() const { return static_cast<int32_t>(m_image->getHeight()); }

bool ToolkitFrame::fileWindow(double& centre, double& width) {
  return m_image->getWindowCount() > 0 && m_image->setWindow(0) && m_image->getWindow(centre, width) && width >= 1;
}

void ToolkitFrame::minMaxWindow(double& centre, double& width) {
  m_image->setMinMaxWindow(0);
  m_image->getWindow(centre, width);
}

bool ToolkitFrame::render(double centre, double width, TDisplayBitmap& bitmap) {
  if (!m_grey) return writePixels(*m_image, bitmap, false);
  DcmUnsignedShort tableData(DCM_LUTData), tableDescriptor(DCM_LUTDescriptor);
  const bool table = applyAttachedTable(*m_image, *m_ds, *m_window, tableData, tableDescriptor);
  if (!table) m_image->setWindow(centre, width);
  const bool written = writePixels(*m_image, bitmap, true);
  if (table) m_image->setNoVoiTransformation();  // the table dies with this call
  return written;
}

}  // namespace render
