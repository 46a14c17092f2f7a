#include "FrameConverter.h"

#include "DicomText.h"
#include "DisplayLut.h"
#include "FreshPages.h"
#include "PlainGreyFrame.h"
#include "RenderDataset.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcvrus.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace render {

namespace {

int32_t toInt(double v) {
  if (!std::isfinite(v)) return 0;
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);  // toward zero
}

struct Orientation {
  int rotation = 0;
  bool mirrored = false;
  bool inverted = false;
};

// Frame 0 takes the orientation its own bitmap carries; the other frames take
// the one recorded from frame 0.
Orientation orientationFor(const TDisplayBitmap* bitmap, const TConvertParams* convert) {
  Orientation o;
  if (convert->Frame != 0) {
    o.rotation = convert->Rotation & 3;
    o.mirrored = convert->Mirrored != 0;
    o.inverted = convert->Inverted != 0;
  } else if ((bitmap->Flags & DISPLAY_BITMAP_ALLOCATED) && bitmap->Data) {
    o.rotation = bitmap->Rotation & 3;
    o.mirrored = bitmap->Mirrored != 0;
    o.inverted = bitmap->Inverted != 0;
  }
  return o;
}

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

int16_t convertFrame(TDatasetHandle* handle, TDisplayBitmap* bitmap, TConvertParams* convert,
                     TWindowParams* window, WindowSource source) {
  if (!bitmap || !convert || !window) return RL_ERR_ARGUMENT;
  RenderDataset* ds = RenderDataset::of(handle);
  if (!ds) return RL_ERR_NOT_DICOM;
  const int32_t frame = convert->Frame;
  if (frame < 0 || frame >= ds->frameCount()) return RL_ERR_FRAME;
  // A plain grey frame is windowed straight from the bytes; any other goes
  // through DCMTK's image.
  const bool sigmoid = ds->text(0x0028, 0x1056) == "SIGMOID";
  PlainGreyFrame plain;
  const bool fast = window->HasVoiLut != 1 && !sigmoid && plain.read(*ds, frame);
  bool incomplete = false;
  DicomImage* image = fast ? nullptr : ds->frameImage(frame, incomplete);
  if (!fast && !image) return RL_ERR_NO_PIXELS;

  const bool grey = fast || image->isMonochrome() != 0;
  int32_t centre = 0, width = 0;
  double c = 0, w = 0;
  auto minMaxWindow = [&] {
    if (fast) {
      plain.minMaxWindow(c, w);
    } else {
      image->setMinMaxWindow(0);
      image->getWindow(c, w);
    }
  };
  DcmUnsignedShort tableData(DCM_LUTData), tableDescriptor(DCM_LUTDescriptor);
  bool table = false;
  if (grey) {
    if (sigmoid) image->setVoiLutFunction(EFV_Sigmoid);
    if (source == WindowSource::File) {
      const bool fileWindow = fast ? plain.fileWindow(c, w)
                                   : image->getWindowCount() > 0 && image->setWindow(0) && image->getWindow(c, w) && w >= 1;
      if (!fileWindow) minMaxWindow();
      centre = toInt(c);
      width = toInt(w);
      Uint16 bits = 0;
      ds->dataset().findAndGetUint16(DCM_BitsAllocated, bits);
      // The loader applies its own default to a PET image without a window.
      const bool pet = !fileWindow && bits == 16 && ds->text(0x0008, 0x0060) == "PT";
      window->Centre = pet ? 0 : centre;
      window->Width = pet ? 0 : width;
    } else if (window->Centre == 0 && window->Width == 0) {
      minMaxWindow();
      centre = toInt(c);
      width = toInt(w);
    } else {
      centre = window->Centre;
      width = window->Width < 1 ? 1 : window->Width;
      c = centre;
      w = width;
      if (!fast) image->setWindow(c, w);
    }
    if (!fast) table = applyAttachedTable(*image, *ds, *window, tableData, tableDescriptor);
  } else if (source == WindowSource::File) {
    // Colour frames are shown as they are; the window reported spans the samples.
    window->Centre = centre = 128;
    window->Width = width = 256;
  }

  const auto columns = fast ? plain.columns() : static_cast<int32_t>(image->getWidth());
  const auto rows = fast ? plain.rows() : static_cast<int32_t>(image->getHeight());
  if (columns < 1 || rows < 1) return RL_ERR_NO_PIXELS;
  const Orientation o = orientationFor(bitmap, convert);
  // Re-windowing an unturned grey frame writes into the pixels it already has.
  const bool inPlace = grey && !o.rotation && !o.mirrored && !o.inverted &&
                       (bitmap->Flags & DISPLAY_BITMAP_ALLOCATED) && bitmap->Data && bitmap->Width == columns &&
                       bitmap->Height == rows && bitmap->BitsPerPixel == 8 && bitmap->Rotation == 0 &&
                       !bitmap->Mirrored && !bitmap->Inverted;
  TDisplayBitmap fresh;
  TDisplayBitmap* target = inPlace ? bitmap : &fresh;
  if (!inPlace) {
    if (InitDisplayBitmap(&fresh, columns, rows, grey ? 8 : 24) != kBitmapOk) return RL_ERR_NO_PIXELS;
    if (AllocateDisplayBitmap(&fresh) != kBitmapOk) return RL_ERR_MEMORY;
    MapFreshPages(fresh.Data, static_cast<uint64_t>(fresh.BytesPerLine) * static_cast<uint64_t>(rows));
  }
  if (fast) plain.render(c, w, *target);
  const bool written = fast || writePixels(*image, *target, grey);
  if (table) image->setNoVoiTransformation();  // the table dies with this call
  if (!written) {
    if (!inPlace) FreeDisplayBitmap(&fresh);
    return RL_ERR_NO_PIXELS;
  }
  if (grey) applyDisplayLut(target->Colors);
  target->WindowCentre = centre;
  target->WindowWidth = width;

  if (!inPlace) {
    if ((o.mirrored && MirrorDisplayBitmap(&fresh) != kBitmapOk) ||
        (o.rotation && RotateDisplayBitmap(&fresh, 9000 * o.rotation, true, 0) != kBitmapOk) ||
        (o.inverted && InvertDisplayBitmap(&fresh) != kBitmapOk)) {
      FreeDisplayBitmap(&fresh);
      return RL_ERR_MEMORY;
    }
    FreeDisplayBitmap(bitmap);
    *bitmap = fresh;
  }
  convert->Kind = grey ? RL_KIND_GREY : RL_KIND_COLOUR;
  convert->Flags = (convert->Flags | RL_FLAG_KEEPS_ORIENTATION) & ~(RL_FLAG_BIT0 | RL_FLAG_BIT8);
  if (frame == 0) {
    convert->Rotation = static_cast<uint8_t>(o.rotation);
    convert->Mirrored = o.mirrored ? 1 : 0;
    convert->Inverted = o.inverted ? 1 : 0;
  }
  return incomplete ? RL_WARN_INCOMPLETE : RL_OK;
}

}  // namespace render
