// Scout lines: where the planes of the reference series' images cut the
// image of a viewport that shows scout lines, and where the series' own images
// cut its scout in the inset. The rendering library draws each line from a
// record of the two images' geometry; the viewer chooses the lines, their
// colours and widths.
#include "Dicom.h"

#include "DisplayTarget.h"
#include "FormTables.h"
#include "Gdi.h"
#include "ResampledPaint.h"
#include "Settings.h"
#include "TNEWDATAFORM.h"
#include "TForm.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

constexpr uint32_t kScoutMarkColour = 0xFF0000;
// AddScoutLine passes these on as Size; the active line and the lines on the print page use the
// larger one.
constexpr int32_t kLineSize = 12;
constexpr int32_t kActiveLineSize = 16;
// Both are positions in ControlTable, so they have to follow any change in that table's order.
constexpr size_t kPrintDialogEntry = 17;
constexpr size_t kPageViewportEntry = 23;

using dataform::store;
const TRenderLibTable& library() { return NEWDATAFORM->RenderLib; }

uint32_t colourOf(TColor color) { return static_cast<uint32_t>(color); }

// The library's device context: solid, aliased lines on a device context.
// The pen (or, for a thin horizontal line, the brush) of the last line is kept
// for the next one of its colour and width.
class TLineSink {
public:
  // FSink holds a pointer to this object. A copy would carry a sink that still draws through the
  // original, so copying is deleted.
  explicit TLineSink(HDC dc) : FDC(dc), FSink{this, &TLineSink::drawLine} {}
  TLineSink(const TLineSink&) = delete;
  TLineSink& operator=(const TLineSink&) = delete;
  // The brush is never selected and can go at once. The pen must first make way for the one found
  // at the start, so the device context has to outlive this object.
  ~TLineSink() {
    if (FBrush) DeleteObject(FBrush);
    if (!FPen) return;
    SelectObject(FDC, FOldPen);
    DeleteObject(FPen);
  }
  const TScanLineSink& Sink() const { return FSink; }

private:
  // The library calls this through a plain function pointer, so the object comes back as the
  // context.
  static void drawLine(void* context, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour,
                       int32_t width) {
    auto* self = static_cast<TLineSink*>(context);
    if (width <= 1 && y1 == y2) {
      // The pixels of the thin line from x1 up to x2, filled as one row.
      self->useBrush(colour & 0xFFFFFF);
      // The end pixel x2 is left out, as LineTo does it, in both directions. From 10 to 14 the row
      // covers 10 to 13; from 14 to 10 it covers 11 to 14. With equal ends nothing is drawn.
      const RECT row{std::min(x1, x2 + 1), y1, std::max(x1 + 1, x2), y1 + 1};
      if (x1 != x2) FillRect(self->FDC, &row, self->FBrush);
      return;
    }
    // The mask clears the high byte, which in a COLORREF chooses how the colour is looked up and
    // is not part of the colour.
    self->usePen(colour & 0xFFFFFF, width);
    MoveToEx(self->FDC, x1, y1, nullptr);
    LineTo(self->FDC, x2, y2);
  }
  void useBrush(uint32_t colour) {
    if (FBrush && colour == FBrushColour) return;
    if (FBrush) DeleteObject(FBrush);
    FBrush = CreateSolidBrush(colour);
    FBrushColour = colour;
  }
  void usePen(uint32_t colour, int32_t width) {
    if (FPen && colour == FColour && width == FWidth) return;
    const HPEN pen = CreatePen(PS_SOLID, width, colour);
    // The new pen is selected before the old one is deleted, so no selected pen is ever deleted.
    // Only the first change yields the context's own pen, which FOldPen keeps for the destructor.
    const HGDIOBJ old = SelectObject(FDC, pen);
    if (FPen)
      DeleteObject(FPen);
    else
      FOldPen = old;
    FPen = pen;
    FColour = colour;
    FWidth = width;
  }

  HDC FDC;
  TScanLineSink FSink;
  HPEN FPen = nullptr;
  HGDIOBJ FOldPen = nullptr;
  uint32_t FColour = 0;
  int32_t FWidth = 0;
  HBRUSH FBrush = nullptr;
  uint32_t FBrushColour = 0;
};

// The library keeps the line colours of the start-up sequence between
// drawings, however a drawing ends; otherwise the next one swaps them.
class TLineColoursGuard {
public:
  TLineColoursGuard() = default;
  TLineColoursGuard(const TLineColoursGuard&) = delete;
  TLineColoursGuard& operator=(const TLineColoursGuard&) = delete;
  // Leaves the library in the active order on each way out of a drawing, early returns included.
  ~TLineColoursGuard() { SetActiveLineColours(); }
  static void SetLineColours() {
    // The two setters differ only in the order of the last two colours. Switching between them is
    // how the active line gets its own colour without a colour argument in AddScoutLine.
    library().P_SetDefaultColors(kScoutMarkColour, colourOf(colScanline), colourOf(colAktiveScanline));
  }
  static void SetActiveLineColours() {
    library().P_SetDefaultColors(kScoutMarkColour, colourOf(colAktiveScanline), colourOf(colScanline));
  }
};

// What both parts of the record say of their image; the second text is "1"
// for the target and "2" for the reference.
template <class TPart>
void fillImagePart(TPart& part, char secondText, int32_t seriesNumber, const TImageRecord& image) {
  // Target and reference receive the same modality and first text; the second text, the series
  // number and the image's own values tell them apart.
  part.Modality[0] = 'M';
  part.Modality[1] = 'R';
  part.Text0[0] = '1';
  part.Text1[0] = secondText;
  part.SeriesNumber = seriesNumber;
  part.HeaderValue = image.HeaderValue;
  part.ImageNumber = image.ImageNumber;
  part.Geometry = image.Geometry();  // bit for bit
  part.Rows = image.Rows;
  part.Columns = image.Columns;
}

// All zeros stand for a missing geometry. A position of 0, 0, 0 alone is valid, since a real
// orientation holds unit vectors and so has values other than 0.
bool noGeometry(const TImageRecord& r) {
  for (const float v : r.ImagePosition)
    if (v != 0) return false;
  for (const float v : r.ImageOrientation)
    if (v != 0) return false;
  return true;
}

// Compares the floats exactly, so planes that differ by a rounding error count as different.
// Parallel planes at other positions also pass and are left to OrientationLabelsDiffer.
bool samePlane(const TImageRecord& a, const TImageRecord& b) {
  return std::equal(std::begin(a.ImagePosition), std::end(a.ImagePosition), std::begin(b.ImagePosition)) &&
         std::equal(std::begin(a.ImageOrientation), std::end(a.ImageOrientation), std::begin(b.ImageOrientation));
}

// The same condition by which ScoutGateStops sets ScoutDisplay; the two must stay in step.
bool hasScoutDisplay(const TSeriesRecord& series) { return series.ScoutSeries || series.ScanLinesAllImages; }

// The page of the print dialog, whose child controls are its viewports; null
// while there is no print dialog.
const TWinControl* printPage() {
  const TForm* print = ControlTable[kPrintDialogEntry];
  return print ? dynamic_cast<const TWinControl*>(print->FindComponent("VP_Back")) : nullptr;
}

}  // namespace

// ---- the record and the choice of lines --------------------------------------------

void TFORM_MAIN::FillScoutLineRecord(TScoutLineRecord* Record, bool Highlight, int32_t RefImage, int32_t RefSlot,
                                     int32_t TargetImage, int32_t TargetSlot) {
  // If one of the records is missing, Record keeps its former content, so callers check the images
  // beforehand. In both pairs of arguments the image comes before the slot.
  TImageStore& s = store();
  const TImageRecord* target = s.ImageRecords(TargetSlot, TargetImage);
  const TImageRecord* reference = s.ImageRecords(RefSlot, RefImage);
  const TSeriesRecord* targetSeries = s.SeriesRecords(TargetSlot);
  const TSeriesRecord* referenceSeries = s.SeriesRecords(RefSlot);
  if (!Record || !target || !reference || !targetSeries || !referenceSeries) return;

  TScoutTarget& t = Record->Target;
  fillImagePart(t, '1', targetSeries->SeriesNumber, *target);
  t.Marker0 = 1;
  t.Marker1 = 2;
  t.Marker2 = 2;
  std::fill(std::begin(t.Reserved0), std::end(t.Reserved0), int16_t{0});
  const TFrameBitmaps* frames = s.FrameBitmaps(TargetSlot, TargetImage);
  const TDisplayBitmap* bitmap = frames ? frames->Frame(0) : nullptr;
  // The size comes from the first frame's bitmap and is 0 without a highlight or without a bitmap.
  t.HighlightWidth = Highlight && bitmap ? bitmap->Width : 0;
  t.HighlightHeight = Highlight && bitmap ? bitmap->Height : 0;
  t.Marker3 = 1;
  t.Reserved1[0] = t.Reserved1[1] = 0;
  t.Reserved2[0] = t.Reserved2[1] = 0;
  t.Reserved3 = 0;
  t.Marker4 = t.Marker5 = t.Marker6 = 1;
  t.Marker7 = t.Marker8 = 1;

  TScoutReference& r = Record->Reference;
  fillImagePart(r, '2', referenceSeries->SeriesNumber, *reference);
  r.Marker0 = 1;
  r.Reserved0[0] = r.Reserved0[1] = 0;
  r.Reserved1 = 0;
  r.Marker1 = 1;
  r.Reserved2[0] = r.Reserved2[1] = 0;
  r.Marker2 = -1;
  r.Marker3 = 1;
  r.Marker4 = r.Marker5 = 1;
}

// Mind the order of the arguments: the reference goes slot first, the target image first. All four
// are plain integers, so the compiler will not notice a swap. A line applies if the reference has
// a geometry, the planes differ and the orientation labels differ.
bool TFORM_MAIN::ScoutLineApplies(int32_t RefSlot, int32_t RefImage, int32_t TargetImage, int32_t TargetSlot) {
  const TImageRecord* reference = store().ImageRecords(RefSlot, RefImage);
  const TImageRecord* target = store().ImageRecords(TargetSlot, TargetImage);
  if (!reference || !target || noGeometry(*reference) || samePlane(*reference, *target)) return false;
  return NEWDATAFORM->Loader.OrientationLabelsDiffer(RefSlot, RefImage, TargetSlot, TargetImage);
}

// Finds the images with the lowest and the highest ImageNumber among those whose line applies,
// whatever their order in the series. For four applying images numbered 7, 3, 9 and 5, First is 2
// and Last is 3. If none applies both stay -1; if just one does, both name it.
TFORM_MAIN::TScoutLineRange TFORM_MAIN::ScoutLineRange(int32_t RefSlot, int32_t TargetSlot, int32_t TargetImage) {
  TScoutLineRange range;
  const TSeriesRecord* series = store().SeriesRecords(RefSlot);
  if (!series) return range;
  int32_t firstNumber = 0, lastNumber = 0;
  // Images count from 1 up to and including ImageCount.
  for (int32_t k = 1; k <= series->ImageCount; ++k) {
    const TImageRecord* record = store().ImageRecords(RefSlot, k);
    if (!record || !ScoutLineApplies(RefSlot, k, TargetImage, TargetSlot)) continue;
    // The strict comparison keeps the earlier image when two share a number.
    if (range.First == -1 || record->ImageNumber < firstNumber) {
      range.First = k;
      firstNumber = record->ImageNumber;
    }
    if (range.Last == -1 || record->ImageNumber > lastNumber) {
      range.Last = k;
      lastNumber = record->ImageNumber;
    }
  }
  return range;
}

int32_t TFORM_MAIN::FirstScoutLineImage(int32_t RefSlot, int32_t TargetSlot, int32_t TargetImage) {
  return ScoutLineRange(RefSlot, TargetSlot, TargetImage).First;
}

int32_t TFORM_MAIN::LastScoutLineImage(int32_t RefSlot, int32_t TargetSlot, int32_t TargetImage) {
  return ScoutLineRange(RefSlot, TargetSlot, TargetImage).Last;
}

// The list ends at the first -1, or after 128 entries if it is full; entries behind a -1 are not
// seen.
bool TFORM_MAIN::IsScoutLinkListed(int32_t Number, const std::array<int32_t, 128>& List) {
  for (const int32_t entry : List) {
    if (entry == -1) return false;
    if (entry == Number) return true;
  }
  return false;
}

// Record 0 of the store is filled anew for each line, so a line has to be drawn before the next
// one is prepared. Callers must have run ComputeNetTransform for the target image, because the
// library reads NetTransform along with the record.
void TFORM_MAIN::AddScoutLine(const TScanLineSink& Sink, int32_t RefSlot, int32_t RefImage, int32_t TargetSlot,
                              int32_t TargetImage, bool Highlight, int32_t Size, int32_t Width, double Scale,
                              const TPixelAspect& Aspect) {
  TImageStore& s = store();
  TScoutLineRecord* record = s.ScoutLines(0);
  // A line whose image is missing (-1 among them) is neither filled nor drawn.
  if (!record || !s.IsImageSlotUsed(RefSlot, RefImage) || !s.IsImageSlotUsed(TargetSlot, TargetImage)) return;
  FillScoutLineRecord(record, Highlight, RefImage, RefSlot, TargetImage, TargetSlot);
  // Zoom and pixel aspect are combined per axis: a Scale of 2 with an X aspect of 1.5 gives a
  // scaleX of 3.
  const float scaleX = static_cast<float>(Scale * Aspect.X), scaleY = static_cast<float>(Scale * Aspect.Y);
  library().P_AddScanLines(&Sink, record, 0, 0, record->Target.HeaderValue, 0, record->Reference.SeriesNumber,
                           record->Reference.HeaderValue, record->Reference.ImageNumber, Size, 8, Width, 0, scaleX,
                           scaleY, s.NetTransform);
}

// ---- the layer of a render ---------------------------------------------------------

void TFORM_MAIN::DrawScoutLineLayer(TRenderPass& Pass) {
  // The force holds for a single pass; ScoutGateStops has already read it by now.
  FForceScoutLines = 0;
  TImageStore& s = store();
  const TRect& full = Pass.Full;
  const TRect& visible = Pass.Dst;
  const TFrameBitmaps* frames = s.FrameBitmaps(Pass.Slot, Pass.Image);
  const TDisplayBitmap* frame = frames ? frames->Frame(Pass.Record->CurrentFrame) : nullptr;
  if (visible.Width() <= 0 || visible.Height() <= 0 || !frame) return;

  ComputeNetTransform(Pass.Slot, Pass.Image);
  // The image is painted again before any line, since it would otherwise cover them.
  const bool smoothed = RepaintForScoutLines(Pass, frame);
  // The library draws in the coordinates of the whole image. The lines go
  // straight onto the target, clipped to the part of the image inside it: a
  // section of the whole image would take hundreds of megabytes at a high
  // zoom, and a keyed copy of one over the image gives the same pixels.
  const int32_t saved = SaveDC(Pass.DC);
  // Clipping comes before the origin moves, because the clip rectangle is given in panel
  // coordinates. After the move, with full.left at -200, x 250 of the image lands at 50 in the
  // panel.
  IntersectClipRect(Pass.DC, visible.left, visible.top, visible.right, visible.bottom);
  OffsetViewportOrgEx(Pass.DC, full.left, full.top, nullptr);
  {
    // Declared before the sink and so destroyed after it. The enclosing block ends before
    // RestoreDC, so the sink can put the old pen back while its own is still the selected one.
    const TLineColoursGuard colours;
    TLineColoursGuard::SetLineColours();
    TLineSink lines(Pass.DC);
    const TScanLineSink& sink = lines.Sink();
    const int32_t width = FPrinting ? 2 : 1;
    const int32_t refSlot = s.ScoutRefSlot, refImage = s.ScoutRefImage;
    const TImageRecord* reference = s.IsImageSlotUsed(refSlot, refImage) ? s.ImageRecords(refSlot, refImage) : nullptr;
    const TSeriesRecord* referenceSeries = s.SeriesRecords(refSlot);
    const bool onPage = FPrintPage || FPrinting;
    const TForm* pageViewport = ControlTable[kPageViewportEntry];
    // The reference must be another series of the same study and patient. On the print page its
    // lines also need the page viewport to be visible; otherwise the lines come from the page's
    // other viewports.
    if (reference && referenceSeries && s.OneStudyOfOnePatient(refSlot, refImage, Pass.Slot, 1) &&
        refSlot != Pass.Slot && (!onPage || (pageViewport && pageViewport->Visible()))) {
      const TScoutLineRange range = ScoutLineRange(refSlot, Pass.Slot, Pass.Image);
      if (!referenceSeries->ScoutAllLines) {
        // Without an applying image both are -1, which AddScoutLine skips.
        for (const int32_t k : {range.First, range.Last})
          AddScoutLine(sink, refSlot, k, Pass.Slot, Pass.Image, true, kLineSize, width, Pass.Scale, Pass.Aspect);
      } else {
        // Here each applying image gets its line, but only the two ends of the range are
        // highlighted.
        for (int32_t k = 1; k <= referenceSeries->ImageCount; ++k)
          if (ScoutLineApplies(refSlot, k, Pass.Image, Pass.Slot))
            AddScoutLine(sink, refSlot, k, Pass.Slot, Pass.Image, k == range.First || k == range.Last, kLineSize,
                         width, Pass.Scale, Pass.Aspect);
      }
      // The line of the reference image comes last, in the swapped colours and one wider, so that
      // it lies on top of the others.
      TLineColoursGuard::SetActiveLineColours();
      if (ScoutLineApplies(refSlot, refImage, Pass.Image, Pass.Slot))
        AddScoutLine(sink, refSlot, refImage, Pass.Slot, Pass.Image, true, kActiveLineSize, width + 1, Pass.Scale,
                     Pass.Aspect);
      // Tells ScoutGateStops on a later pass that lines may stand on this image and have to be
      // cleared once the reference no longer fits.
      Pass.Record->RenderMark = 1;
    } else if (onPage) {
      DrawPageScoutLines(sink, Pass, width);
      Pass.Record->RenderMark = 1;
    } else {
      Pass.Record->RenderMark = 0;
    }
  }
  RestoreDC(Pass.DC, saved);
  // Drawn after RestoreDC because its place is counted from the panel's edge, not from the image's
  // corner.
  if (smoothed && !FCompareMember && !FPrintPage && !FPrinting && !Pass.Record->PatientProtocol)
    DrawCircledG(Pass.DC, Pass.Width - 12, 37);
}

// Returns whether the image was painted smoothed, which decides on the circled G.
bool TFORM_MAIN::RepaintForScoutLines(TRenderPass& Pass, const TDisplayBitmap* Frame) {
  const bool protocol = Pass.Record->PatientProtocol != 0;
  const bool smooth = FFullRedraw && Pass.Percent >= SmoothOn;
  // Painted directly by the render just before, the image needs no second paint.
  if (!smooth && !(FFullRedraw && protocol)) return false;
  PaintInFrameColors(Pass.DC, [&] {
    if (smooth)
      PaintResampled(Pass.DC, Frame, Pass.Src, Pass.Paint, UseLinearInter && !protocol ? rsLinear : rsCubic);
    else
      PaintDisplayBitmap(Pass.DC, Frame, &Pass.Src,
                         TDisplayRect{Pass.Paint.left, Pass.Paint.top, Pass.Paint.right, Pass.Paint.bottom});
  });
  if (FPanClamped) DrawFrameRect(Pass.DC, Pass.Dst.left, Pass.Dst.top, Pass.Dst.right - 1, Pass.Dst.bottom - 1, 4);
  return smooth;
}

void TFORM_MAIN::DrawPageScoutLines(const TScanLineSink& Sink, const TRenderPass& Pass, int32_t Width) {
  TImageStore& s = store();
  if (!s.ImageRecords(Pass.Slot, 1)) return;
  const TWinControl* page = printPage();
  if (!page) return;
  // An empty link list puts no limit on the viewports.
  const bool linksOnly = FScoutLinks[0] != -1;
  for (int32_t index = page->ControlCount() - 1; index >= 0; --index) {
    // Controls that are not viewports give null here and are passed over, as is the page viewport
    // itself.
    const auto* other = dynamic_cast<const TFORM_MAIN*>(page->Controls(index));
    if (!other || other == ControlTable[kPageViewportEntry]) continue;
    const int32_t slot = other->FSeriesSlot;
    const TSeriesRecord* series = s.SeriesRecords(slot);
    // A viewport that shows scout lines itself is no source of lines, nor is an empty one or one
    // with the series being painted.
    if (slot == kEmptySlot || slot == Pass.Slot || !series || hasScoutDisplay(*series) ||
        !s.OneStudyOfOnePatient(slot, 1, Pass.Slot, 1))
      continue;
    // The links number the viewports from one control later: the control at index 3 is listed as
    // 2.
    if (linksOnly && !IsScoutLinkListed(index - 1, FScoutLinks)) continue;
    // Each applying image of the other series is drawn highlighted and in the larger size, but in
    // the plain line colours the caller has set.
    for (int32_t k = 1; k <= series->ImageCount; ++k)
      if (ScoutLineApplies(slot, k, Pass.Image, Pass.Slot))
        AddScoutLine(Sink, slot, k, Pass.Slot, Pass.Image, true, kActiveLineSize, Width, Pass.Scale, Pass.Aspect);
  }
}

// ---- the inset ----------------------------------------------------------------------

void TFORM_MAIN::DrawScoutInsetLines(HDC DC, const TRenderPass& Pass, int32_t ScoutImage, double Scale,
                                     const TPixelAspect& Aspect) {
  TImageStore& s = store();
  // The scout of a series lies in a slot of its own, a fixed offset after the series' slot; here
  // it is the target and the series itself the reference.
  const int32_t scoutSlot = Pass.Slot + s.GetScoutSlotOffset();
  // This replaces the shared NetTransform with the scout's, so lines drawn later on another image
  // need their own call first.
  ComputeNetTransform(scoutSlot, ScoutImage);
  const TLineColoursGuard colours;
  TLineColoursGuard::SetLineColours();
  const bool sameStudy = s.OneStudyOfOnePatient(scoutSlot, ScoutImage, Pass.Slot, 1);
  // No origin is moved and no clip is set here, so the caller must hand over a DC whose origin is
  // the scout's top left corner.
  TLineSink lines(DC);
  const TScanLineSink& sink = lines.Sink();
  const int32_t width = FPrinting ? 2 : 1;
  if (sameStudy) {
    // Only the outermost lines are drawn, whatever ScoutAllLines says, so the inset shows the
    // extent of the series and not each image.
    const TScoutLineRange range = ScoutLineRange(Pass.Slot, scoutSlot, ScoutImage);
    for (const int32_t k : {range.First, range.Last})
      AddScoutLine(sink, Pass.Slot, k, scoutSlot, ScoutImage, true, kLineSize, width, Scale, Aspect);
  }
  // The current image's line follows on top, one wider and in the swapped colours, as in the layer
  // of a render.
  TLineColoursGuard::SetActiveLineColours();
  if (sameStudy)
    AddScoutLine(sink, Pass.Slot, Pass.Image, scoutSlot, ScoutImage, true, kActiveLineSize, width + 1, Scale,
                 Aspect);
}
