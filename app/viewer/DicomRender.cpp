// Painting one image of the viewport's series into a device context.
#include "Dicom.h"

#include "DisplayTarget.h"
#include "Gdi.h"
#include "ResampledPaint.h"
#include "Settings.h"
#include "TImage.h"
#include "TNEWDATAFORM.h"
#include "TTimer.h"
#include "ViewerFlags.h"
#include "WinApi.h"

#include <algorithm>

namespace {

const char* const kUnavailableText = "Bild nicht verfügbar";

// A bitmap counts only with both its flag and its data; a null pointer is simply not allocated.
bool allocated(const TDisplayBitmap* bitmap) {
  return bitmap && (bitmap->Flags & DISPLAY_BITMAP_ALLOCATED) && bitmap->Data;
}

TDisplayRect displayRect(const TRect& r) { return TDisplayRect{r.left, r.top, r.right, r.bottom}; }

}  // namespace

// Shared by all viewports, because a repaint started by one of them paints others. FinishRender
// starts a new scout repaint only while this is 0.
int32_t TFORM_MAIN::ScoutRepaintsRunning = 0;

// Runs the steps in a fixed order: load, fit, scout gate, edge enhancement, placing, painting,
// layers, finish. Each step leaves its results in the pass for the next, so moving one changes
// what the later ones read.
void TFORM_MAIN::RenderViewport(HDC DC, int32_t Image, int32_t, int32_t Mode) {
  TImageStore& store = NEWDATAFORM->Store;
  TRenderPass pass;
  pass.DC = DC;
  pass.Slot = FSeriesSlot;
  pass.Image = Image;
  pass.Mode = Mode;
  pass.Record = store.ImageRecords(pass.Slot, Image);
  pass.Series = store.SeriesRecords(pass.Slot);
  if (!pass.Record || !pass.Series || !store.IsImageSlotUsed(pass.Slot, Image)) {
    FSyncGuard = 0;
    return;
  }

  // Loading comes before the fit and before the second FileMemory check, so an image that arrives
  // here is painted in this same call.
  if (!store.FileMemory(pass.Slot, Image)) LoadMissingImage(pass.Slot, Image);
  if (Mode == kRenderDragPicture) {
    pass.Width = pass.Height = kDragPictureSize;
  } else {
    // The clip box of the device context gives the panel size; after RGN_ERROR the width and
    // height keep their initial values.
    RECT clip{};
    if (GetClipBox(DC, &clip) != RGN_ERROR) {
      pass.Width = clip.right - clip.left;
      pass.Height = clip.bottom - clip.top;
    }
  }
  const bool fits = ComputeFitRect(pass.Slot, Image, pass.Height, pass.Width, &pass.Dst);
  // Without a usable reference image this one takes the role. ReferenceChanged is not set here, so
  // this alone starts no scout repaint.
  if (!store.IsImageSlotUsed(store.ScoutRefSlot, store.ScoutRefImage)) {
    store.ScoutRefSlot = pass.Slot;
    store.ScoutRefImage = Image;
  }
  if (!store.FileMemory(pass.Slot, Image)) {
    DrawUnavailable(pass);
    return;
  }
  if (ScoutGateStops(pass)) return;
  if (FPrinting) ComputePrintFontHeight(pass.Slot, Image);

  // The frame is looked up afresh on each use: ApplyEdgeEnhancement runs between the two calls and
  // may change the frame's bitmap, so a pointer from before it must not be kept.
  const auto currentFrame = [&]() -> const TDisplayBitmap* {
    const TFrameBitmaps* frames = store.FrameBitmaps(pass.Slot, Image);
    return frames ? frames->Frame(pass.Record->CurrentFrame) : nullptr;
  };
  if (fits && DC && allocated(currentFrame())) {
    ApplyEdgeEnhancement(pass);
    const TDisplayBitmap* frame = currentFrame();
    if (allocated(frame)) {
      // RestoreDC below takes the font and the palette out of the context again. Both are deleted
      // only after that, since a GDI object must not be deleted while it is selected.
      const int32_t saved = SaveDC(DC);
      const HFONT font = CreateBaseFont(Mode);
      SelectObject(DC, font);
      SetBkColor(DC, 0x000000);
      SetTextColor(DC, 0xFFFFFF);
      const HPALETTE palette = SelectRenderPalette(DC, frame);
      PlaceImage(pass);
      PaintImage(pass, frame);
      pass.Scale = pass.Percent * 0.01;
      // A Percent of 100 gives exactly 1.0 and is passed on as 1.001; the scout lines and the
      // magnifier both receive this changed value.
      if (pass.Scale == 1.0) pass.Scale = 1.001;
      if (pass.ScoutDisplay && pass.ScoutLines) DrawScoutLineLayer(pass);
      // Only an active image takes over the reference role, and only after the scout lines were
      // drawn, so the lines of this pass still belong to the old reference. ReferenceChanged then
      // lets FinishRender repaint the scouts.
      if (pass.Record->Active && (store.ScoutRefSlot != pass.Slot || store.ScoutRefImage != Image)) {
        store.ScoutRefSlot = pass.Slot;
        store.ScoutRefImage = Image;
        pass.ReferenceChanged = true;
      }
      DrawLayers(pass);
      RestoreDC(DC, saved);
      DeleteObject(font);
      if (palette) DeleteObject(palette);
    }
  }
  FinishRender(pass);
}

// ---- steps ------------------------------------------------------------------

void TFORM_MAIN::LoadMissingImage(int32_t Slot, int32_t Image) {
  TImageStore& store = NEWDATAFORM->Store;
  TImageLoader& loader = NEWDATAFORM->Loader;
  const TFrameBitmaps* frames = store.FrameBitmaps(Slot, Image);
  if (!frames) return;
  // The path is copied and the record is fetched only after the load, so neither depends on what
  // the loader does to the slot's data meanwhile.
  const std::string path = frames->Path;
  const int32_t result = loader.LoadImageInto(Slot, Image, path);
  // Only an image that came back becomes the selected and active one.
  TImageRecord* record = store.ImageRecords(Slot, Image);
  if (result != kLoadOk || !record || !store.FileMemory(Slot, Image)) return;
  record->Selected = 1;
  NEWDATAFORM->ClearViewportSelection();
  record->Active = 1;
}

// COLORREF holds red in its low byte, so 0x0000FF makes the gradient run between red and black.
void TFORM_MAIN::DrawUnavailable(const TRenderPass& Pass) {
  DrawGradient(Pass.DC, TRect(0, 0, Pass.Width, Pass.Height), 0x0000FF, 0x000000);
  DrawCenteredText(Pass.DC, Pass.Width, kUnavailableText, Pass.Height);
}

// Returns true when the image is to be left as it stands. It also sets ScoutDisplay, which the
// painting steps read later, so it has to run before them.
bool TFORM_MAIN::ScoutGateStops(TRenderPass& Pass) {
  TImageStore& store = NEWDATAFORM->Store;
  Pass.ScoutDisplay = Pass.Series->ScoutSeries || Pass.Series->ScanLinesAllImages;
  if (!Pass.ScoutDisplay) return false;
  // The gate passes when no reference is set, when the slot has no first image, or when both
  // belong to one study of one patient. Only a reference from elsewhere gets past this test.
  if (!store.IsImageSlotUsed(store.ScoutRefSlot, store.ScoutRefImage) || !store.ImageRecords(Pass.Slot, 1) ||
      store.OneStudyOfOnePatient(store.ScoutRefSlot, store.ScoutRefImage, Pass.Slot, 1))
    return false;
  // RenderMark is 1 while lines of an earlier pass stand on the image. Letting this pass through
  // repaints the image, and outside the print page DrawScoutLineLayer then draws no lines and sets
  // the mark to 0, so the next scout repaint stops below.
  if (FForceScoutLines || (Pass.Record->RenderMark && !KeepScoutLines)) return false;
  // Only a scout repaint leaves the image out; any other paint shows it
  // without lines, so a re-layout or a scroll never leaves the panel stale.
  if (FScoutRepaint) return true;
  Pass.ScoutLines = false;
  Pass.Record->RenderMark = 0;
  return false;
}

// RenderDone remembers that the enhancement has been applied and Converted that it must be applied
// again. The first pass notifies with 0, a pass after a conversion with 1, and further passes do
// nothing until one of the two changes.
void TFORM_MAIN::ApplyEdgeEnhancement(TRenderPass& Pass) {
  TImageRecord& record = *Pass.Record;
  if (Pass.Series->EdgeEnhance) {
    if (!record.RenderDone)
      NEWDATAFORM->NotifyFrameChanged(Pass.Slot, Pass.Image, record.CurrentFrame, 0);
    else if (record.Converted)
      NEWDATAFORM->NotifyFrameChanged(Pass.Slot, Pass.Image, record.CurrentFrame, 1);
    record.RenderDone = 1;
    record.Converted = 0;
  } else if (record.RenderDone) {
    // Enhancement was switched off: applying the window again replaces the enhanced pixels. The
    // fit rectangle is computed again afterwards, because PlaceImage starts from Pass.Dst.
    const TWindowParams* window = NEWDATAFORM->Store.WindowParams(Pass.Slot, Pass.Image);
    NEWDATAFORM->ApplyWindowToImage(Pass.Slot, Pass.Image, window ? window->Centre : 0, window ? window->Width : 0);
    ComputeFitRect(Pass.Slot, Pass.Image, Pass.Height, Pass.Width, &Pass.Dst);
    record.RenderDone = 0;
    record.Converted = 0;
  }
}

// Negative heights ask for the character height instead of the cell height. FPrinting is tested
// first, so a real print uses the printer's font height even if FPrintPage is set too.
HFONT TFORM_MAIN::CreateBaseFont(int32_t Mode) const {
  int32_t height = -11, weight = FW_HEAVY;
  if (FPrinting) {
    height = FPrinterFontHeight;
    weight = FW_NORMAL;
  } else if (FPrintPage || Mode == kRenderDragPicture) {
    height = -4;
    weight = FW_THIN;
  }
  return CreateFont(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, "Arial");
}

// The returned palette stays selected in DC, so the caller may delete it only after restoring the
// context. Null means that nothing was selected and nothing needs deleting.
HPALETTE TFORM_MAIN::SelectRenderPalette(HDC DC, const TDisplayBitmap* Frame) {
  HPALETTE palette = nullptr;
  if (!FStandardPalette)
    palette = CreateCustomPalette();
  else if (allocated(Frame))
    palette = CreateFramePalette(Frame);
  if (!palette) return nullptr;
  SelectPalette(DC, palette, FALSE);
  if (RealizePalette(DC) == GDI_ERROR) MessageBeep(0);
  return palette;
}

// Leaves three rectangles: Full is the whole image at its zoom, Paint and Src are the pair to copy
// from and to, and Dst is the part inside the panel.
void TFORM_MAIN::PlaceImage(TRenderPass& Pass) {
  TImageRecord& record = *Pass.Record;
  const THeaderInfo* header = NEWDATAFORM->Store.HeaderInfos(Pass.Slot, Pass.Image);
  Pass.Columns = header->Columns;
  Pass.Rows = header->Rows;
  Pass.Aspect = PixelAspect(record);
  // Pixels that are not square count by their aspect: 256 columns with an X aspect of 2 are placed
  // as 512.
  const double columns = Pass.Columns * Pass.Aspect.X, rows = Pass.Rows * Pass.Aspect.Y;
  // Clamping must come first, as ApplyPanZoom works from the same pan fields.
  ClampPan(record.PanX, record.PanY, record.ZoomIncrement, record.FitPercent, Pass.Height, Pass.Width, rows, columns);
  Pass.Percent = ApplyPanZoom(Pass.Dst, record.FitPercent, record.PanX, record.PanY, record.ZoomIncrement,
                              Pass.Width, columns, rows);
  Pass.Full = Pass.Dst;
  Pass.Paint = Pass.Full;
  Pass.Src = VisibleSourceRect(Pass.Paint, Pass.Columns, Pass.Rows, Pass.Width, Pass.Height);
  // With Full running from -200 to 1000 in a panel 800 wide, Dst runs from 0 to 800.
  Pass.Dst = TRect(std::max<LONG>(Pass.Full.left, 0), std::max<LONG>(Pass.Full.top, 0),
                   std::min<LONG>(Pass.Full.right, Pass.Width), std::min<LONG>(Pass.Full.bottom, Pass.Height));
}

void TFORM_MAIN::PaintImage(TRenderPass& Pass, const TDisplayBitmap* Frame) {
  // The image may cover only part of the panel, so the rest is cleared first.
  const HBRUSH black = CreateSolidBrush(0x000000);
  const RECT whole{0, 0, Pass.Width, Pass.Height};
  FillRect(Pass.DC, &whole, black);
  DeleteObject(black);

  const bool protocol = Pass.Record->PatientProtocol != 0;
  // A scout display is painted directly here unless it is a patient protocol; RepaintForScoutLines
  // smooths it later, just before its lines are drawn.
  const bool smooth = FFullRedraw && ((Pass.Percent >= SmoothOn && !Pass.ScoutDisplay) || protocol);
  PaintInFrameColors(Pass.DC, [&] {
    if (smooth)
      PaintResampled(Pass.DC, Frame, Pass.Src, Pass.Paint, UseLinearInter ? rsLinear : rsCubic);
    else
      PaintDisplayBitmap(Pass.DC, Frame, &Pass.Src, displayRect(Pass.Paint));
  });
  if (smooth && !FCompareMember && !FPrintPage && !FPrinting && !protocol) DrawCircledG(Pass.DC, Pass.Width - 12, 37);
  if (FPanClamped) DrawFrameRect(Pass.DC, Pass.Dst.left, Pass.Dst.top, Pass.Dst.right - 1, Pass.Dst.bottom - 1, 4);
}

// The order is the stacking order: a later layer covers an earlier one where they overlap.
void TFORM_MAIN::DrawLayers(TRenderPass& Pass) {
  DrawButtonLayer(Pass);
  DrawScaleLayer(Pass);
  DrawAnnotationLayer(Pass);
  DrawMagnifierLayer(Pass);
  DrawScoutInsetLayer(Pass);
  DrawFrameLayer(Pass);
  DrawTextLayer(Pass);
  DrawOrientationLayer(Pass);
  DrawHistogramLayer(Pass);
  DrawLoadProgressLayer(Pass);
  DrawPanelPaletteLayer(Pass);
  DrawPaletteBarLayer(Pass);
  DrawWindowDragLayer(Pass);
}

void TFORM_MAIN::DrawMagnifierLayer(TRenderPass& Pass) {
  if (MagnifierSlot != Pass.Slot || MagnifierImage != Pass.Image || !FMagnifierDrag || FCompareMember) return;
  const TImageRecord& record = *Pass.Record;
  TMagnifierRects rects;
  // PanY too is measured against the panel width, not its height, just as ApplyPanZoom is given
  // only the width.
  if (!DrawMagnifier(Pass.Columns, Pass.Rows, Pass.Aspect, Pass.Height, Pass.Width, PercentOf(record.PanY, Pass.Width),
                     PercentOf(record.PanX, Pass.Width), Pass.Scale, rects))
    return;
  const TFrameBitmaps* frames = NEWDATAFORM->Store.FrameBitmaps(Pass.Slot, Pass.Image);
  if (!frames) return;
  const TDisplayBitmap* frame = frames->Frame(record.CurrentFrame);
  PaintInFrameColors(Pass.DC, [&] {
    PaintResampled(Pass.DC, frame, rects.Source, rects.Square, UseLinearInter ? rsLinear : rsCubic);
  });
  DrawFrameRectOutlined(Pass.DC, rects.Square.left, rects.Square.top, rects.Square.right, rects.Square.bottom, 0);
}

// Draws nothing itself: it fills Rects from the magnifier's current place and size, and false
// means that there is nothing to show.
bool TFORM_MAIN::DrawMagnifier(int32_t Columns, int32_t Rows, const TPixelAspect& Aspect, int32_t Height,
                               int32_t Width, int32_t PanYPixels, int32_t PanXPixels, double Scale,
                               TMagnifierRects& Rects) const {
  return MagnifierRects(Columns, Rows, Aspect, Height, Width, PanYPixels, PanXPixels, Scale, MagnifierWidth,
                        MagnifierHeight, MagnifierFactor, MagnifierX, MagnifierY, Rects);
}

void TFORM_MAIN::DrawLoadProgressLayer(TRenderPass& Pass) { DrawLoadProgressInto(Pass.DC, Pass.Width, Pass.Height); }

void TFORM_MAIN::FinishRender(const TRenderPass& Pass) {
  const bool dragging = DragRunning();
  if (!dragging && FBlendSource) NEWDATAFORM->ReapplyBlendSlider();
  // A scout repaint paints the others itself; starting one from inside it
  // would go back and forth between two viewports without end.
  if (Pass.ReferenceChanged && !FZoomDrag && ScoutRepaintsRunning == 0) {
    // With the asynchronous setting the scouts wait for the timer, so this paint can end first;
    // otherwise they are repainted before this call returns.
    if (RedrawScoutsAsynchrone)
      ScoutRedrawTimer->SetEnabled(true);
    else
      NEWDATAFORM->Loader.RedrawScoutViewports();
  }
  // Fetched again instead of taken from the pass, because the blend and the scout repaint above
  // run other viewer code.
  const TImageRecord* record = NEWDATAFORM->Store.ImageRecords(Pass.Slot, Pass.Image);
  const TSeriesRecord* series = NEWDATAFORM->Store.SeriesRecords(Pass.Slot);
  // Only the current viewport leads the linked ones, and only with its first visible image. A set
  // FSyncGuard holds this back for one paint and is cleared below.
  if (!FSyncGuard && !dragging && record && series && series->Linked && Pass.Image == FirstVisibleImage() &&
      NEWDATAFORM->GetCurrentViewport() == static_cast<IViewport*>(this))
    NEWDATAFORM->SyncLinkedViewports(Pass.Slot, record->SliceLocation);
  FSyncGuard = 0;
  FRedrawPending = 0;
}

// FZoomDrag is not among these, which is why FinishRender tests it separately before a scout
// repaint.
bool TFORM_MAIN::DragRunning() const {
  return FMagnifierDrag || FPanDrag || FWindowDrag || FScoutWindowDrag || FEdgeDrag;
}
