// The layers a render draws over the image: the buttons and badges at the
// right edge, the scout inset with its buttons, the panel frame, the
// histogram, the palette bar and the marker of a running window drag.
#include "Dicom.h"

#include "DisplayTarget.h"
#include "ImageCoordinates.h"
#include "Gdi.h"
#include "TBitmap.h"
#include "TImage.h"
#include "TNEWDATAFORM.h"
#include "TPicture.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

// The middle of the columns that ClickEdgeButton tests, w - 20 to w - 4; the two have to be
// changed together.
constexpr int32_t kButtonX = 12;  // the buttons' centre, from the right edge

using dataform::store;

// Returns null when the frame is missing, not marked as allocated, or has no pixel data, so
// callers need only test the pointer.
const TDisplayBitmap* allocatedFrame(int32_t slot, int32_t image, int32_t frame) {
  const TFrameBitmaps* frames = store().FrameBitmaps(slot, image);
  const TDisplayBitmap* bitmap = frames ? frames->Frame(frame) : nullptr;
  return bitmap && (bitmap->Flags & DISPLAY_BITMAP_ALLOCATED) && bitmap->Data ? bitmap : nullptr;
}

// LineTo leaves out the end point itself.
void line(HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

// A line in its own solid pen.
void coloredLine(HDC dc, COLORREF color, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const HPEN pen = CreatePen(PS_SOLID, 1, color);
  const HGDIOBJ old = SelectObject(dc, pen);
  line(dc, x1, y1, x2, y2);
  // The old pen goes back first, because a selected pen cannot be deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
}

}  // namespace

// Printing is not considered here. ScoutInsetPlace adds that condition itself for the strip of
// buttons.
bool TFORM_MAIN::ButtonsShown(const TRenderPass& Pass) const {
  return FShowButtons && Pass.Mode != kRenderDragPicture && !Pass.Record->PatientProtocol;
}

void TFORM_MAIN::DrawButtonLayer(TRenderPass& Pass) {
  if (FCompareMember || !ButtonsShown(Pass)) return;
  const int32_t x = Pass.Width - kButtonX;
  // Only slice images get the two buttons that take a press, the same condition as in
  // ClickEdgeButton. The marks below them appear for other modalities too.
  if (NEWDATAFORM->Loader.IsSliceModality(Pass.Slot, Pass.Image)) {
    DrawSelectAllButton(Pass.DC, x, 57);
    DrawPenButton(Pass.DC, x, 77);
  }
  DrawSyncMarker(Pass.DC, x, 97);
  if (Pass.Series->EdgeEnhance) DrawCircledK(Pass.DC, x, 117, 0xFFFFFF);
}

// ---- the scout inset --------------------------------------------------------------

TFORM_MAIN::TScoutInsetPlace TFORM_MAIN::ScoutInsetPlace(const TRenderPass& Pass) const {
  TScoutInsetPlace place;
  const int32_t scoutImage = Pass.Series->ScoutImage;
  if (scoutImage == -1 || Pass.ScoutDisplay || FCompareMember || Pass.Record->PatientProtocol) return place;
  if (!FScoutInImage) {
    place.Label = ButtonsShown(Pass);
    return place;
  }
  const TDisplayBitmap* scout =
      ScoutInsetExtent(Pass.Slot, scoutImage, Pass.Width, Pass.Height, place.Width, place.Height);
  // Width and Height may already be filled in here, so a caller must test Scout and not the size.
  if (!scout || place.Width <= 0 || place.Height <= 0) return place;
  place.Scout = scout;
  place.Buttons = ButtonsShown(Pass) && !FPrintPage && !FPrinting;
  place.Strip = place.Buttons ? kScoutInsetStrip : 0;
  return place;
}

const TDisplayBitmap* TFORM_MAIN::ScoutInsetExtent(int32_t Slot, int32_t ScoutImage, int32_t PanelWidth,
                                                   int32_t PanelHeight, int32_t& Width, int32_t& Height) const {
  // Set first, so each early return leaves an empty size.
  Width = Height = 0;
  // The inset shows scout image j itself: it needs j's own first frame.
  const int32_t scoutSlot = Slot + store().GetScoutSlotOffset();
  const TDisplayBitmap* scout = allocatedFrame(scoutSlot, ScoutImage, 0);
  const TImageRecord* record = store().ImageRecords(scoutSlot, ScoutImage);
  if (!scout || !record) return nullptr;
  const TPixelAspect aspect = PixelAspect(*record);
  // The pixel aspect is applied before fitting: 256 by 256 pixels with a Y aspect of 2 count as
  // 256 by 512, so the inset keeps the true proportions.
  const double shownWidth = scout->Width * aspect.X, shownHeight = scout->Height * aspect.Y;
  Width = ScoutInsetSize("x", PanelWidth, shownWidth, shownHeight, PanelHeight);
  Height = ScoutInsetSize("y", PanelWidth, shownWidth, shownHeight, PanelHeight);
  return scout;
}

// The area the inset or its label takes in the panel, strip included; an empty rectangle when
// neither is drawn.
TRect TFORM_MAIN::ScoutInsetCover(const TRenderPass& Pass) const {
  const TScoutInsetPlace place = ScoutInsetPlace(Pass);
  if (place.Label) return TRect(0, 0, 48, 18);
  if (!place.Scout) return TRect(0, 0, 0, 0);
  return TRect(0, 0, place.Width, place.Strip + place.Height);
}

void TFORM_MAIN::DrawScoutInsetLayer(TRenderPass& Pass) {
  const TScoutInsetPlace place = ScoutInsetPlace(Pass);
  if (place.Label) DrawScoutLabel(Pass.DC);
  if (!place.Scout || !Pass.DC) return;
  const int32_t scoutImage = Pass.Series->ScoutImage;
  const TDisplayBitmap* scout = place.Scout;
  const int32_t iw = place.Width, ih = place.Height;

  // The picture and its lines are put together in memory and copied in one go, so the panel never
  // shows an inset without its lines.
  const HDC memory = CreateCompatibleDC(Pass.DC);
  const HBITMAP bitmap = CreateCompatibleBitmap(Pass.DC, iw, ih);
  const HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  const HPALETTE palette = SelectRenderPalette(memory, scout);
  PaintInFrameColors(memory, [&] { PaintDisplayBitmap(memory, scout, nullptr, TDisplayRect{0, 0, iw, ih}); });
  const TImageRecord* scoutRecord = store().ImageRecords(Pass.Slot + store().GetScoutSlotOffset(), scoutImage);
  const TPixelAspect aspect = scoutRecord ? PixelAspect(*scoutRecord) : TPixelAspect();
  // The factor from the scout's shown width to the inset: 128 pixels for a width of 512 is 0.25.
  DrawScoutInsetLines(memory, Pass, scoutImage, iw / (scout->Width * aspect.X), aspect);

  const bool buttons = place.Buttons;
  const int32_t yo = place.Strip;
  BitBlt(Pass.DC, 0, yo, iw, ih, memory, 0, 0, SRCCOPY);
  // The bitmap must be out of the context before it can be deleted, and the palette goes last,
  // when the context that used it is gone.
  SelectObject(memory, oldBitmap);
  DeleteDC(memory);
  DeleteObject(bitmap);
  if (palette) DeleteObject(palette);

  const int32_t saved = SaveDC(Pass.DC);
  const HBRUSH black = CreateSolidBrush(0x000000);
  const RECT strip{0, 0, iw, yo};
  // Without buttons the strip has height 0, and nothing is filled.
  FillRect(Pass.DC, &strip, black);
  DeleteObject(black);
  if (buttons) {
    const TRect close(iw - 17, 1, iw - 2, 17);
    DrawButtonBox(Pass.DC, close, 3, 1);
    DrawButtonClose(Pass.DC, close, 2, 1);
    const TImageRecord* first = store().ImageRecords(Pass.Slot, 1);
    // The same condition as in ClickScoutButton, so the step buttons are drawn exactly when they
    // can be pressed.
    if (first && first->ScoutImages.size() > 1) {
      const int32_t x0 = iw / 2 - 22;
      const TRect previous(x0, 1, x0 + 15, 17), next(x0 + 30, 1, x0 + 45, 17), middle(x0 + 15, 1, x0 + 30, 17);
      for (const TRect& box : {previous, next, middle}) DrawButtonBox(Pass.DC, box, 3, 1);
      DrawButtonNext(Pass.DC, next, 2, 1);
      DrawButtonPrevious(Pass.DC, previous, 2, 1);
      const std::string number = std::to_string(scoutImage);
      SetTextColor(Pass.DC, 0xFFFFFF);
      SetBkMode(Pass.DC, TRANSPARENT);
      SetTextAlign(Pass.DC, TA_LEFT | TA_TOP);
      // A number of two digits starts 3 pixels further left to stay centred between the buttons.
      TextOut(Pass.DC, scoutImage > 9 ? x0 + 18 : x0 + 21, 3, number.c_str(), static_cast<int>(number.size()));
    }
  }
  RestoreDC(Pass.DC, saved);
  DrawFrameRectOutlined(Pass.DC, 2, 2, iw - 1, ih + yo - 1, 4);
}

// The text is drawn twice, first one pixel right and down in the box's own colour, entry 254, then
// in entry 255 on top. PALETTEINDEX refers to the palette of the context, so the colours depend on
// the one selected there.
void TFORM_MAIN::DrawScoutLabel(HDC DC) {
  const int32_t saved = SaveDC(DC);
  const HBRUSH box = CreateSolidBrush(PALETTEINDEX(254));
  const RECT area{1, 2, 48, 17};
  FillRect(DC, &area, box);
  DeleteObject(box);
  SetBkMode(DC, TRANSPARENT);
  SetTextAlign(DC, TA_LEFT | TA_TOP);
  SetTextColor(DC, PALETTEINDEX(254));
  SetBkColor(DC, PALETTEINDEX(255));
  TextOut(DC, 5, 3, "Scout ", 6);
  DrawButtonNext(DC, TRect(33, 1, 48, 17), 2, 1);
  DrawButtonBox(DC, TRect(2, 1, 47, 17), 2, 1);
  SetTextColor(DC, PALETTEINDEX(255));
  SetBkColor(DC, PALETTEINDEX(254));
  TextOut(DC, 4, 2, "Scout ", 6);
  RestoreDC(DC, saved);
}

// ---- frame, histogram, palettes, drag marker --------------------------------------

void TFORM_MAIN::DrawFrameLayer(TRenderPass& Pass) {
  if (FPrinting || Pass.Mode == kRenderDragPicture) return;
  const bool selected = Pass.Record->Selected, active = Pass.Record->Active;
  // Both states give 3, selected alone 2, active alone 1 and neither 0. The outermost rectangle is
  // always drawn with -1.
  const int32_t kind = selected && active ? 3 : selected ? 2 : active ? 1 : 0;
  DrawFrameRectOutlined(Pass.DC, 1, 1, Pass.Width - 2, Pass.Height - 2, kind);
  DrawFrameRectOutlined(Pass.DC, 0, 0, Pass.Width, Pass.Height, -1);
}

void TFORM_MAIN::DrawHistogramLayer(TRenderPass& Pass) {
  if (!FShowHistogram) return;
  const TDisplayBitmap* frame = allocatedFrame(Pass.Slot, Pass.Image, Pass.Record->CurrentFrame);
  uint32_t counts[256] = {};
  if (!frame || DisplayBitmapHistogram(frame, counts, 256) != kBitmapOk) return;
  // Starting at 2 keeps the division below valid when the whole range is empty.
  uint32_t most = 2;
  // Only the values 20 to 215 are scaled and drawn, so a large count outside them, such as a black
  // background, does not flatten the bars.
  for (int32_t k = 20; k <= 215; ++k) most = std::max(most, counts[k]);
  // In floating point: 50 / max as an integer is 0 for any real image.
  const double scale = 50.0 / most;
  const int32_t x0 = (Pass.Width - 256) / 2, base = Pass.Height - 50;

  const int32_t saved = SaveDC(Pass.DC);
  const HPEN border = CreatePen(PS_SOLID, 2, 0x808080);
  const HBRUSH white = CreateSolidBrush(0xFFFFFF);
  const HPEN bars = CreatePen(PS_SOLID, 3, 0x000000);
  SelectObject(Pass.DC, border);
  SelectObject(Pass.DC, white);
  Rectangle(Pass.DC, x0 + 18, base - 52, x0 + 218, base + 4);
  SelectObject(Pass.DC, bars);
  // The highest bar is 50 pixels: with a maximum of 1000 a count of 400 gives 20. It stays inside
  // the frame, whose top lies 52 above the base.
  for (int32_t k = 20; k <= 215; ++k) line(Pass.DC, x0 + k, base, x0 + k, TruncToInt32(base - counts[k] * scale));
  RestoreDC(Pass.DC, saved);
  DeleteObject(border);
  DeleteObject(white);
  DeleteObject(bars);
}

void TFORM_MAIN::DrawPanelPaletteLayer(TRenderPass&) {
  if (FStandardPalette) return;
  const HPALETTE palette = CreateCustomPalette();
  if (!palette) return;
  ImagePanel(1)->Picture()->Bitmap()->SetPalette(palette);
  DeleteObject(palette);
}

void TFORM_MAIN::DrawPaletteBarLayer(TRenderPass& Pass) {
  if (!FShowPaletteBar || FCompareMember || Pass.Mode == kRenderDragPicture) return;
  constexpr int32_t n = 256;
  const int32_t half = Pass.Height / 2;
  const int32_t y0 = TruncToInt32(half + half * 0.1);
  // In a low panel the difference falls to 0 or below; at least one row keeps the step finite. A
  // height of 512 gives 170 rows starting at 281.
  int32_t length = std::max(TruncToInt32(half - half * 0.1 - 60), 1);
  // In floating point: as an integer the strip ran past its frame.
  double step = static_cast<double>(n) / length;
  // At most one row for each of the 256 entries: a height of 1000 would allow 390 rows, but the
  // bar stops at 256 with a step of 1.
  if (length > n) {
    step = 1;
    length = n;
  }
  const int32_t bottom = TruncToInt32(y0 + n / step);
  const HDC dc = Pass.DC;
  const int32_t saved = SaveDC(dc);
  const HPEN black = CreatePen(PS_SOLID, 2, 0x000000);
  const HPEN white = CreatePen(PS_SOLID, 1, 0xFFFFFF);
  SelectObject(dc, black);
  const POINT outer[] = {{37, y0 - 2}, {20, y0 - 1}, {20, bottom}, {37, bottom}, {37, y0 - 2}};
  Polyline(dc, outer, 5);
  SelectObject(dc, white);
  const POINT inner[] = {{37, y0 - 1}, {20, y0 - 1}, {20, bottom + 1}, {37, bottom + 1}, {37, y0 - 1}};
  Polyline(dc, inner, 5);
  RestoreDC(dc, saved);
  DeleteObject(black);
  DeleteObject(white);

  TDisplayColor own[256] = {};
  const TDisplayBitmap* frame = allocatedFrame(Pass.Slot, Pass.Image, Pass.Record->CurrentFrame);
  // If the frame has no readable colours, only the left half of the bar is drawn.
  const bool hasOwn = frame && GetDisplayBitmapColors(frame, 0, 256, own) == kBitmapOk;
  // The entry advances by at least 1, so the loop ends whatever the step. Entries that fall on the
  // same row paint over each other, and the last one stays.
  for (int32_t k = 0; k < n; k = std::max(k + 1, TruncToInt32(k + step))) {
    const int32_t y = TruncToInt32(y0 + k / step);
    // The left half shows the entries of the context's palette, the right half below the colours
    // stored with the frame itself.
    coloredLine(dc, PALETTEINDEX(static_cast<WORD>(k)), 35, y, 20, y);
    if (hasOwn) coloredLine(dc, RGB(own[k].Red, own[k].Green, own[k].Blue), 50, y, 35, y);
  }
}

void TFORM_MAIN::DrawWindowDragLayer(TRenderPass& Pass) {
  // A start of -1 means that no drag has begun. The magnifier's drag has no marker.
  if (FMagnifierDrag || !(FWindowDrag || FScoutWindowDrag) || FDragStartX == -1) return;
  const int32_t saved = SaveDC(Pass.DC);
  const HPEN pen = CreatePen(PS_SOLID, 1, 0x000000);
  const HBRUSH brush = CreateSolidBrush(0xFFFFFF);
  SelectObject(Pass.DC, pen);
  SelectObject(Pass.DC, brush);
  // The largest circle comes first: each is filled with white and would cover smaller ones drawn
  // before it.
  for (const int32_t r : {15, 2, 1}) Ellipse(Pass.DC, FDragStartX - r, FDragStartY - r, FDragStartX + r, FDragStartY + r);
  RestoreDC(Pass.DC, saved);
  DeleteObject(pen);
  DeleteObject(brush);
}
