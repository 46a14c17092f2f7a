#pragma once
// A frame decoded by DCMTK's image: any frame that is not of the plain grey
// kind (compressed, colour, big endian, truncated, with lookup tables).
#include "FrameSource.h"

class DicomImage;

namespace render {

class RenderDataset;

class ToolkitFrame : public FrameSource {
public:
  // False when the frame cannot be decoded. The window record's attached VOI
  // table, if any, replaces the window when the frame is rendered.
  bool open(RenderDataset& ds, int32_t frame, const TWindowParams& window, bool sigmoid);

  int32_t columns() const override;
  int32_t rows() const override;
  bool grey() const override { return m_grey; }
  bool incomplete() const override { return m_incomplete; }
  bool fileWindow(double& centre, double& width) override;
  void minMaxWindow(double& centre, double& width) override;
  bool render(double centre, double width, TDisplayBitmap& bitmap) override;

private:
  RenderDataset* m_ds = nullptr;
  DicomImage* m_image = nullptr;
  const TWindowParams* m_window = nullptr;
  bool m_grey = false;
  bool m_incomplete = false;
};

}  // namespace render
