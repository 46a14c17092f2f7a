// Texts over an image: the overlay texts of its filled layout, the
// orientation letters at the four edges and the scale.
#include "Dicom.h"

#include "Gdi.h"
#include "HaloRing.h"
#include "TNEWDATAFORM.h"
#include "TransformRecord.h"
#include "ViewportGeometry.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kTextMargin = 3;
// 2^28 is about 268 million, far below the int32_t limit of about 2147 million, so small offsets
// can still be added.
constexpr double kFarOff = 1 << 28;

using dataform::store;

// Only these capitals count. A zero byte or any other character fails, and DrawOrientationLayer
// then draws no letter at all.
bool isOrientationLetter(char c) {
  switch (c) {
    case 'R': case 'L': case 'H': case 'F': case 'A': case 'P': return true;
    default: return false;
  }
}

// One item laid out: its font, anchor and alignment.
struct TPlacedText {
  // Borrowed from the plan's Fonts, which deletes it; several items may share one font.
  HFONT Font;
  int32_t X;
  int32_t Y;
  UINT Align;
  // Points into the image record's layout, so the layout must stay unchanged while the plan is in
  // use.
  const std::string* Text;
};

}  // namespace

// Holds the placed texts and owns the fonts they use. Copying is ruled out because two plans would
// delete the same fonts.
struct TFORM_MAIN::TOverlayTextPlan {
  TOverlayTextPlan() = default;
  TOverlayTextPlan(const TOverlayTextPlan&) = delete;
  TOverlayTextPlan& operator=(const TOverlayTextPlan&) = delete;
  // GDI does not delete a font that is selected into a device context, so the users of a plan
  // restore their context before it goes out of scope.
  ~TOverlayTextPlan() {
    for (const auto& font : Fonts) DeleteObject(font.second.first);
  }
  std::map<int, std::pair<HFONT, int32_t>> Fonts;  // styles -> font, height of "A"
  std::vector<TPlacedText> Placed;
  int32_t Margin = kTextMargin;
};

// Fills the plan without drawing, and returns false when no texts are to appear: in a small panel
// of a grid on screen, without a record, or with an empty layout grid.
bool TFORM_MAIN::PlanOverlayTexts(HDC DC, int32_t Slot, int32_t Image, int32_t Width, int32_t Height,
                                  TOverlayTextPlan& Plan) const {
  // The drag picture is recognised by its size alone.
  const bool dragPicture = Width == kDragPictureSize && Height == kDragPictureSize;
  // On screen a panel of a grid needs at least 250 by 300 pixels for its texts. A single panel
  // shows them at any size, and so do printing and the drag picture.
  if (!dragPicture && !FPrintPage && !FPrinting && !(Width >= 250 && Height >= 300) &&
      LayoutGrid(FLayout).Panels() != 1)
    return false;
  const TImageRecord* record = store().ImageRecords(Slot, Image);
  if (!record) return false;
  const TOverlayLayout& layout = FPrinting || FPrintPage ? record->PrintOverlay : record->ScreenOverlay;
  // A grid without columns or rows places nothing.
  if (layout.Cols <= 0 || layout.Rows <= 0) return false;
  // A size from the layout file may be any number: letters no taller than the panel.
  int32_t height = OverlayFontHeight(layout.FontSize, Height);
  // Printing is tested first and so wins over the page view. The negative height of the last case
  // asks CreateFont for a character height of 4 rather than a cell height.
  if (FPrinting)
    height = FontHeightWithin(FPrinterFontHeight, Height);
  else if (FPrintPage || dragPicture)
    height = -4;
  // The cells of a printed page adjoin: there the margin keeps its size on screen
  // (at 96 dpi) and nothing of a text reaches into it, so the texts of two cells
  // never touch.
  const int32_t margin = FPrinting ? PrinterTextMargin(kTextMargin, record->PrintDpi) : kTextMargin;
  Plan.Margin = margin;

  // The context is needed only for measuring. Restoring it afterwards puts the caller's font back,
  // so none of the plan's fonts stays selected.
  const int32_t saved = SaveDC(DC);
  for (const TOverlayItem& item : layout.Items) {
    // An item with a zero group or element ends the list: items after it are not placed.
    if (item.Group == 0 || item.Element == 0) break;
    // One bit per style makes the key, so bold with underline is 1 + 4 = 5. Items of the same
    // style share one font, which is created and measured only once.
    const int styles = item.Bold | item.Italic << 1 | item.Underline << 2 | item.StrikeOut << 3;
    auto found = Plan.Fonts.find(styles);
    if (found == Plan.Fonts.end()) {
      const HFONT font = CreateFont(height, 0, 0, 0, item.Bold ? FW_BOLD : FW_THIN, item.Italic, item.Underline,
                                    item.StrikeOut, ANSI_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, layout.Font.c_str());
      SelectObject(DC, font);
      SIZE a{};
      // The height returned is that of the font's line, not of the letter, and serves as the row
      // distance for this style.
      GetTextExtentPoint32(DC, "A", 1, &a);
      found = Plan.Fonts.emplace(styles, std::make_pair(font, static_cast<int32_t>(a.cy))).first;
    }
    const int32_t lineHeight = found->second.second;
    TPlacedText text{found->second.first, 0, 0, 0, &item.Desc};
    // Rows and row lines come from the layout file: in floating point, and a place far
    // off the panel is held where the halo's offsets cannot overflow it.
    const auto place = [](double value) { return TruncToInt32(std::clamp(value, -kFarOff, kFarOff)); };
    // The column is a share of the width between the margins: column 40 of 80 in a panel 512 wide
    // with margin 3 gives 0.5 * 506 + 3 = 256.
    text.X = place(static_cast<double>(item.Col) / layout.Cols * (Width - 2 * margin) + margin);
    // Upper rows count down from the top margin, lower ones up from the bottom. Row 18 of 20 with
    // lines of 14 in a height of 512 gives 512 - 3 - 28 = 481, the lower edge of the text because
    // of its bottom alignment.
    text.Y = place(item.UpperHalf == 1 ? margin + static_cast<double>(item.Row) * lineHeight
                                       : Height - margin - (static_cast<double>(layout.Rows) - item.Row) * lineHeight);
    const bool left = item.LeftHalf == 1, upper = item.UpperHalf == 1;
    // For a text of the right half X is its right end, so longer texts grow towards the middle.
    text.Align = (left ? TA_LEFT : TA_RIGHT) | (upper ? TA_TOP : TA_BOTTOM);
    Plan.Placed.push_back(text);
  }
  RestoreDC(DC, saved);
  return true;
}

// If nothing is planned, Boxes is left as it was. Otherwise it receives the places the texts
// cover, for the orientation letters to avoid.
void TFORM_MAIN::DrawOverlayTexts(HDC DC, int32_t Slot, int32_t Image, int32_t Width, int32_t Height,
                                  std::vector<TRect>* Boxes) {
  TOverlayTextPlan plan;
  if (!PlanOverlayTexts(DC, Slot, Image, Width, Height, plan)) return;
  if (Boxes) *Boxes = OverlayTextBoxes(DC, plan, Width, Height);
  const int32_t saved = SaveDC(DC);
  const int32_t margin = plan.Margin;
  // The clip keeps the halo out of the margin too. RestoreDC below removes it again.
  if (FPrinting) IntersectClipRect(DC, margin, margin, Width - margin, Height - margin);
  SetBkMode(DC, TRANSPARENT);
  const auto drawAll = [&](int32_t dx, int32_t dy) {
    for (const TPlacedText& text : plan.Placed) {
      SelectObject(DC, text.Font);
      SetTextAlign(DC, text.Align);
      TextOut(DC, text.X + dx, text.Y + dy, text.Text->c_str(), static_cast<int>(text.Text->size()));
    }
  };
  // The black copies around each text must come before the white one, or they would cover it. All
  // halos are drawn before any white text, so the halo of one text cannot darken its neighbour.
  SetTextColor(DC, 0x000000);
  for (int32_t k = 0; k < HaloCount(FPrinting); ++k) drawAll(kHaloRing[k].Dx, kHaloRing[k].Dy);
  SetTextColor(DC, 0xFFFFFF);
  drawAll(0, 0);
  SetTextAlign(DC, TA_LEFT | TA_TOP);
  RestoreDC(DC, saved);
}

// Measures the texts with the fonts and alignment used for drawing, and widens each box by the
// reach of the halo.
std::vector<TRect> TFORM_MAIN::OverlayTextBoxes(HDC DC, const TOverlayTextPlan& Plan, int32_t Width,
                                                int32_t Height) const {
  std::vector<TRect> boxes;
  const int32_t saved = SaveDC(DC);
  const int32_t halo = HaloReach(FPrinting);
  for (const TPlacedText& text : Plan.Placed) {
    SelectObject(DC, text.Font);
    SIZE size{};
    GetTextExtentPoint32(DC, text.Text->c_str(), static_cast<int>(text.Text->size()), &size);
    // The anchor is turned into the top left corner: a right-aligned text at 500 that is 60 wide
    // starts at 440. TA_LEFT and TA_TOP are 0, so only the other two flags can be tested.
    const int32_t left = text.Align & TA_RIGHT ? text.X - size.cx : text.X;
    const int32_t top = text.Align & TA_BOTTOM ? text.Y - size.cy : text.Y;
    TRect box(left - halo, top - halo, left + size.cx + halo, top + size.cy + halo);
    // A printed text is cut at the margin.
    if (FPrinting)
      box = TRect(std::max<LONG>(box.left, Plan.Margin), std::max<LONG>(box.top, Plan.Margin),
                  std::min<LONG>(box.right, Width - Plan.Margin), std::min<LONG>(box.bottom, Height - Plan.Margin));
    // A printed text lying wholly in the margin has an empty box after the cut and is dropped. An
    // empty text is dropped as well, since its halo alone would still give it a box.
    if (!box.IsEmpty() && !text.Text->empty()) boxes.push_back(box);
  }
  RestoreDC(DC, saved);
  return boxes;
}

// The buffer holds four labels of 8 characters each. Only the first letter of each takes part, and
// the letters are exchanged in place.
void TFORM_MAIN::RotateOrientationLetters(const TImageRecord& Record, char* Letters) {
  RotateLabelLetters(Record.TransformHistory, Letters[0], Letters[8], Letters[16], Letters[24]);
}

// Exchanges points and commas and drops the spaces: "1,234.5 mm" becomes "1.234,5mm".
std::string TFORM_MAIN::SwapDecimalSeparators(const std::string& Text) {
  std::string swapped;
  for (const char c : Text) {
    if (c == ' ') continue;
    swapped += c == '.' ? ',' : c == ',' ? '.' : c;
  }
  return swapped;
}

// ---- layers ---------------------------------------------------------------------

void TFORM_MAIN::DrawTextLayer(TRenderPass& Pass) {
  // Has to run before DrawOrientationLayer, which reads the boxes collected here.
  if (FCompareMember || !FShowText || Pass.Record->PatientProtocol) return;
  // The orientation letters keep clear of the texts.
  DrawOverlayTexts(Pass.DC, Pass.Slot, Pass.Image, Pass.Width, Pass.Height,
                   FShowOrientation ? &Pass.TextBoxes : nullptr);
}

void TFORM_MAIN::DrawOrientationLayer(TRenderPass& Pass) {
  if (FCompareMember || !FShowOrientation || Pass.Record->PatientProtocol) return;
  const TOrientationLabels* labels = NEWDATAFORM->Loader.OrientationLabels(Pass.Slot, Pass.Image);
  if (!labels || labels->Result < 0) return;
  // A copy, because the rotation exchanges letters in place and the loader's labels must keep the
  // unrotated state.
  char letters[32];
  std::copy(std::begin(labels->Labels), std::end(labels->Labels), letters);
  RotateOrientationLetters(*Pass.Record, letters);
  // Checked after the rotation, for all four edges: a single unusable letter leaves out the whole
  // layer rather than showing a part of it.
  for (int k = 0; k < 4; ++k)
    if (!isOrientationLetter(letters[8 * k])) return;

  const int32_t w = Pass.Width, h = Pass.Height;
  // Top, left, bottom (standing on its point), right; each moves inward, off
  // the overlay texts, when it would stand on one (in a narrow printed cell a
  // long name reaches the middle).
  struct TLetter {
    // The letter and a terminating zero.
    char Text[2];
    int32_t X, Y;
    UINT Align;
    // The direction of one step inward, away from the letter's own edge.
    int32_t Dx, Dy;
  };
  TLetter placed[] = {{{letters[0], 0}, w / 2, 3, TA_LEFT | TA_TOP, 0, 1},
                      {{letters[16], 0}, 4, h / 2, TA_LEFT | TA_TOP, 1, 0},
                      {{letters[8], 0}, w / 2, h - 3, TA_LEFT | TA_BOTTOM, 0, -1},
                      {{letters[24], 0}, w - 13, h / 2, TA_LEFT | TA_TOP, -1, 0}};
  const std::vector<TRect>& texts = Pass.TextBoxes;
  if (!texts.empty()) {
    // The letter's ink with its halo, drawn one pixel right of and below its place.
    const int32_t halo = HaloReach(FPrinting);
    const TRect area(0, 0, w, h);
    for (TLetter& letter : placed) {
      SIZE size{};
      // This layer selects no font of its own, so the measuring here and the output below both use
      // the one already set in the context.
      GetTextExtentPoint32(Pass.DC, letter.Text, 1, &size);
      const int32_t top = letter.Align & TA_BOTTOM ? letter.Y - size.cy : letter.Y;
      TRect box(letter.X - halo, top - halo, letter.X + size.cx + halo + 1, top + size.cy + halo + 1);
      const TRect at = box;
      // The box is moved in place, and the letter then takes over the difference from the old
      // position: a top going from 3 to 20 adds 17 to Y. If the call fails, the letter stays at
      // its usual place.
      if (MoveBlockClear(box, letter.Dx, letter.Dy, texts, area)) {
        letter.X += box.left - at.left;
        letter.Y += box.top - at.top;
      }
    }
  }
  const int32_t saved = SaveDC(Pass.DC);
  SetBkColor(Pass.DC, 0x000000);
  SetBkMode(Pass.DC, TRANSPARENT);
  SetTextColor(Pass.DC, 0x000000);
  // As with the texts, the whole halo is drawn before the white letters.
  for (int32_t k = 0; k < HaloCount(FPrinting); ++k)
    for (const TLetter& letter : placed) {
      SetTextAlign(Pass.DC, letter.Align);
      TextOut(Pass.DC, letter.X + 1 + kHaloRing[k].Dx, letter.Y + 1 + kHaloRing[k].Dy, letter.Text, 1);
    }
  SetTextColor(Pass.DC, 0xFFFFFF);
  for (const TLetter& letter : placed) {
    SetTextAlign(Pass.DC, letter.Align);
    TextOut(Pass.DC, letter.X, letter.Y, letter.Text, 1);
  }
  SetTextAlign(Pass.DC, TA_LEFT | TA_TOP);
  RestoreDC(Pass.DC, saved);
}

// ---- the scale ------------------------------------------------------------------

void TFORM_MAIN::DrawScaleLayer(TRenderPass& Pass) {
  // Without a pixel spacing no length in millimetres can be given, so the bar is left out.
  if (Pass.Record->PixelSpacing == 0 || !FShowScale) return;
  DrawScaleBar(Pass.DC, Pass.Slot, Pass.Scale, Pass.Image);
}

// Draws a vertical bar at the right edge, about half the panel high, with the length it stands for
// below it. The panel's size is taken from the clip box, so the context must be clipped to the
// panel.
void TFORM_MAIN::DrawScaleBar(HDC DC, int32_t Slot, double Scale, int32_t Image) {
  const TImageRecord* record = store().ImageRecords(Slot, Image);
  RECT clip{};
  // The value divides by the scale.
  if (!record || Scale <= 0 || GetClipBox(DC, &clip) == RGN_ERROR) return;
  const int32_t w = clip.right - clip.left, h = clip.bottom - clip.top;
  int32_t length = h / 2;
  // For a height of 512 this gives 256 + 4 = 260. The bar then runs from 256 - 130 - 5 = 121 down
  // to 381.
  length += length % 9;
  int32_t x = w - 18, tick = 12, penWidth = 2, fontHeight = 0;
  const int32_t y = h / 2 - length / 2 - 5;
  std::string face = record->ScreenOverlay.Font;
  if (FPrinting) {
    fontHeight = FontHeightWithin(FPrinterFontHeight, h);
    face = record->PrintOverlay.Font;
    tick = 20;
    penWidth = 3;
    x = w - 25;
  } else if (FPrintPage || (w == kDragPictureSize && h == kDragPictureSize)) {
    fontHeight = -4;
    tick = 2;
    penWidth = 1;
    x = w - 8;
  } else {
    fontHeight = OverlayFontHeight(record->ScreenOverlay.FontSize, h);
  }
  // The bar runs down the panel: the millimetres of that span of the image as
  // shown, whichever axis of the image it lies along.
  const THeaderInfo* header = store().HeaderInfos(Slot, Image);
  const int32_t value = header ? TruncToInt32(MakeImageView(*record, *header, w, h).Millimetres(0, 0, 0, length))
                               : TruncToInt32(length * static_cast<double>(record->PixelSpacing) / Scale);
  // The label is right-aligned, so the trailing space keeps the unit off the panel edge.
  const std::string label = std::to_string(value) + " mm ";

  const int32_t saved = SaveDC(DC);
  const HFONT font = CreateFont(fontHeight, 0, 0, 0, FW_THIN, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0,
                                face.c_str());
  SelectObject(DC, font);
  SetBkMode(DC, TRANSPARENT);
  SetTextAlign(DC, TA_RIGHT | TA_TOP);
  // Draws the bar, its ticks and the label once in one colour, shifted by the offset. It is called
  // for each halo place in black and at the end in white.
  const auto draw = [&](int32_t dx, int32_t dy, COLORREF color) {
    const HPEN pen = CreatePen(PS_SOLID, penWidth, color);
    const HBRUSH brush = CreateSolidBrush(color);
    SelectObject(DC, pen);
    SelectObject(DC, brush);
    SetTextColor(DC, color);
    const int32_t bx = x + dx, by = y + dy;
    const auto stroke = [&](int32_t fromX, int32_t atY) {
      MoveToEx(DC, fromX, atY, nullptr);
      LineTo(DC, bx, atY);
    };
    MoveToEx(DC, bx, by, nullptr);
    LineTo(DC, bx, by + length);
    stroke(bx - tick, by);
    stroke(bx - tick / 2, by + length / 4);
    // The middle tick is two thirds long, those at the quarters half, those at the ends full: with
    // a tick of 12 that is 12, 6, 8, 6 and 12.
    stroke(TruncToInt32(bx - tick * 0.6666), by + length / 2);
    stroke(bx - tick / 2, by + 3 * length / 4);
    stroke(bx - tick, by + length);
    TextOut(DC, w - 2 + dx, by + length + 3, label.c_str(), static_cast<int>(label.size()));
    // Stock objects take the place of the pen and brush first, since GDI does not delete objects
    // that are still selected.
    SelectObject(DC, GetStockObject(BLACK_PEN));
    SelectObject(DC, GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(brush);
  };
  for (int32_t k = 0; k < HaloCount(FPrinting); ++k) draw(kHaloRing[k].Dx, kHaloRing[k].Dy, 0x000000);
  draw(0, 0, 0xFFFFFF);
  SetTextAlign(DC, TA_LEFT | TA_TOP);
  RestoreDC(DC, saved);
  // Only after RestoreDC is the font no longer selected and can be deleted.
  DeleteObject(font);
}
