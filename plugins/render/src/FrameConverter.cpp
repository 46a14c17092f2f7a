/*
 * Turns one frame of a dataset into a display bitmap. It opens the frame with one of two engines,
 * chooses a window from the opened frame, settles the orientation, and then draws at full size or
 * into a small bitmap. The engines live on the stack of convertFrame, so the FrameSource pointer
 * must not outlive that call. The orientation has to be read before drawing, because drawing may
 * replace the bitmap it comes from. Later frames take their orientation from the convert record,
 * so frame 0 has to be converted first for them to match it.
 */
#include "FrameConverter.h"

#include "DisplayLut.h"
#include "FreshPages.h"
#include "PlainGreyFrame.h"
#include "RenderDataset.h"
#include "ToolkitFrame.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcitem.h>

namespace render {

namespace {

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
    // The mask keeps the rotation within 0 to 3, so a stored 5 counts as 1.
    o.rotation = convert->Rotation & 3;
    o.mirrored = convert->Mirrored != 0;
    o.inverted = convert->Inverted != 0;
  } else if ((bitmap->Flags & DISPLAY_BITMAP_ALLOCATED) && bitmap->Data) {
    o.rotation = bitmap->Rotation & 3;
    o.mirrored = bitmap->Mirrored != 0;
    o.inverted = bitmap->Inverted != 0;
  }
  // Frame 0 without allocated pixels ends here with the defaults: unturned, unmirrored, not
  // inverted.
  return o;
}

// A plain grey frame is windowed straight from the bytes; any other, or one
// with a VOI table or a sigmoid function, goes through DCMTK's image.
FrameSource* openFrame(RenderDataset& ds, int32_t frame, const TWindowParams& window, PlainGreyFrame& plain,
                       ToolkitFrame& toolkit) {
  const bool sigmoid = ds.text(DCM_VOILUTFunction) == "SIGMOID";
  // The read comes last in the test, so it is not tried for a VOI table or a sigmoid. When it
  // refuses the frame, the toolkit gets its turn.
  if (window.HasVoiLut != 1 && !sigmoid && plain.read(ds, frame)) return &plain;
  return toolkit.open(ds, frame, window, sigmoid) ? &toolkit : nullptr;
}

WindowRequest windowRequest(RenderDataset& ds, const TWindowParams& window, WindowSource source) {
  WindowRequest request;
  request.source = source;
  request.centre = window.Centre;
  request.width = window.Width;
  if (source == WindowSource::File) {
    Uint16 bits = 0;
    ds.dataset().findAndGetUint16(DCM_BitsAllocated, bits);
    // A missing Bits Allocated leaves bits at 0, which makes this false.
    request.pet = bits == 16 && ds.text(DCM_Modality) == "PT";
  }
  return request;
}

// Re-windowing an unturned grey frame writes into the pixels it already has.
bool rendersInPlace(const TDisplayBitmap& bitmap, const FrameSource& frame, const Orientation& o) {
  // Size, depth and orientation must all match, because in place there is neither a new allocation
  // nor a turning step.
  return frame.grey() && !o.rotation && !o.mirrored && !o.inverted && (bitmap.Flags & DISPLAY_BITMAP_ALLOCATED) &&
         bitmap.Data && bitmap.Width == frame.columns() && bitmap.Height == frame.rows() &&
         bitmap.BitsPerPixel == 8 && bitmap.Rotation == 0 && !bitmap.Mirrored && !bitmap.Inverted;
}

// Renders the frame into the bitmap, turned as the orientation says; the
// bitmap is replaced only when all went well.
int16_t renderInto(TDisplayBitmap& bitmap, FrameSource& frame, const WindowChoice& window, const Orientation& o) {
  const bool inPlace = rendersInPlace(bitmap, frame, o);
  TDisplayBitmap fresh;
  TDisplayBitmap& target = inPlace ? bitmap : fresh;
  if (!inPlace) {
    if (InitDisplayBitmap(&fresh, frame.columns(), frame.rows(), frame.grey() ? 8 : 24) != kBitmapOk)
      return RL_ERR_NO_PIXELS;
    if (AllocateDisplayBitmap(&fresh) != kBitmapOk) return RL_ERR_MEMORY;
    // Both factors are widened first, so the byte count cannot wrap at 32 bits.
    MapFreshPages(fresh.Data, static_cast<uint64_t>(fresh.BytesPerLine) * static_cast<uint64_t>(fresh.Height));
  }
  if (!frame.render(window.centre, window.width, target)) {
    // In place the pixels belong to the caller's bitmap and must stay; a fresh bitmap has no other
    // owner yet.
    if (!inPlace) FreeDisplayBitmap(&fresh);
    return RL_ERR_NO_PIXELS;
  }
  if (frame.grey()) applyDisplayLut(target.Colors);
  // The bitmap records the shown pair, not the centre and width that were passed to render.
  target.WindowCentre = window.shownCentre;
  target.WindowWidth = window.shownWidth;
  if (inPlace) return RL_OK;
  // The order is mirror, turn, invert, and the first failure skips the rest. A rotation of 3 is
  // passed on as 27000.
  if ((o.mirrored && MirrorDisplayBitmap(&fresh) != kBitmapOk) ||
      (o.rotation && RotateDisplayBitmap(&fresh, 9000 * o.rotation, true, 0) != kBitmapOk) ||
      (o.inverted && InvertDisplayBitmap(&fresh) != kBitmapOk)) {
    FreeDisplayBitmap(&fresh);
    return RL_ERR_MEMORY;
  }
  // The old pixels are released only after the last step that can fail. The assignment then hands
  // the new ones to the caller, so fresh must not be freed after it.
  FreeDisplayBitmap(&bitmap);
  bitmap = fresh;
  return RL_OK;
}

// A plain grey frame drawn straight into the small bitmap the caller sized.
bool wantsReduced(const TDisplayBitmap& bitmap, const TConvertParams& convert, const Orientation& o) {
  // The caller asks with the flag and a sized 8-bit bitmap without pixels. Any turn rules this
  // path out, since renderReduced has no turning step.
  return (convert.Flags & RL_FLAG_REDUCED) && !(bitmap.Flags & DISPLAY_BITMAP_ALLOCATED) && bitmap.Width > 0 &&
         bitmap.Height > 0 && bitmap.BitsPerPixel == 8 && !o.rotation && !o.mirrored && !o.inverted;
}

int16_t renderReduced(TDisplayBitmap& bitmap, PlainGreyFrame& frame, const WindowChoice& window) {
  TDisplayColor shown[256];
  applyDisplayLut(shown);
  uint8_t levels[256];
  // The red part of each palette entry serves as the grey level, and the levels go to the frame
  // instead of into the bitmap's palette as in renderInto.
  for (int i = 0; i < 256; ++i) levels[i] = shown[i].Red;
  InitDisplayBitmap(&bitmap, bitmap.Width, bitmap.Height, 8);
  if (!frame.renderReduced(window.centre, window.width, levels, bitmap)) return RL_ERR_MEMORY;
  bitmap.WindowCentre = window.shownCentre;
  bitmap.WindowWidth = window.shownWidth;
  return RL_OK;
}

void recordConversion(TConvertParams& convert, bool grey, const Orientation& o) {
  convert.Kind = grey ? RL_KIND_GREY : RL_KIND_COLOUR;
  convert.Flags = (convert.Flags | RL_FLAG_KEEPS_ORIENTATION) & ~(RL_FLAG_BIT0 | RL_FLAG_BIT8);
  // Other frames leave the recorded orientation alone, so it stays that of frame 0.
  if (convert.Frame == 0) {
    convert.Rotation = static_cast<uint8_t>(o.rotation);
    convert.Mirrored = o.mirrored ? 1 : 0;
    convert.Inverted = o.inverted ? 1 : 0;
  }
}

}  // namespace

int16_t convertFrame(TDatasetHandle* handle, TDisplayBitmap* bitmap, TConvertParams* convert,
                     TWindowParams* window, WindowSource source) {
  if (!bitmap || !convert || !window) return RL_ERR_ARGUMENT;
  RenderDataset* ds = RenderDataset::of(handle);
  if (!ds) return RL_ERR_NOT_DICOM;
  if (convert->Frame < 0 || convert->Frame >= ds->frameCount()) return RL_ERR_FRAME;
  PlainGreyFrame plain;
  ToolkitFrame toolkit;
  FrameSource* frame = openFrame(*ds, convert->Frame, *window, plain, toolkit);
  if (!frame) return RL_ERR_NO_PIXELS;

  const WindowChoice choice = chooseWindow(windowRequest(*ds, *window, source), *frame);
  // This happens before drawing, so the caller's window can change even when the call fails later.
  if (choice.reported) {
    window->Centre = choice.reportedCentre;
    window->Width = choice.reportedWidth;
  }
  if (frame->columns() < 1 || frame->rows() < 1) return RL_ERR_NO_PIXELS;
  const Orientation o = orientationFor(bitmap, convert);
  // The pointer comparison tells which engine opened the frame; reduced drawing is not part of the
  // FrameSource interface.
  const bool reduced = frame == &plain && wantsReduced(*bitmap, *convert, o);
  const int16_t rendered = reduced ? renderReduced(*bitmap, plain, choice) : renderInto(*bitmap, *frame, choice, o);
  if (rendered != RL_OK) return rendered;
  // Recorded only after success, so a failed call leaves the convert record as it was.
  recordConversion(*convert, frame->grey(), o);
  return frame->incomplete() ? RL_WARN_INCOMPLETE : RL_OK;
}

}  // namespace render
