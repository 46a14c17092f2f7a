// Frames, centred texts, badges and button glyphs that the viewport draws over
// its images, and the size of the scout inset.
#include "Dicom.h"

#include "Gdi.h"
#include "Settings.h"
#include "TSeriesRecord.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace {

// The pen of a frame state; null for state 2, which draws nothing of its own.
HPEN framePen(int32_t state) {
  // Null makes outline return at once, so with state 2 drawFrame leaves just the black base frame.
  if (state == 2) return nullptr;
  if (state == 1 || state == 3 || state == 4) {
    const COLORREF color = state == 4 ? 0xFFFFFF : ColorToRGB(colTmpRahmen);
    const LOGBRUSH brush{BS_SOLID, color, 0};
    return ExtCreatePen(PS_GEOMETRIC | PS_DOT, 1, &brush, 0, nullptr);
  }
  // State 0 and any value not handled above end here. drawFrame asks for state 0 itself to get the
  // base frame.
  return CreatePen(PS_SOLID, 1, 0x000000);
}

// (left, top) to (left, bottom) to (right, bottom) to (right, top) and back,
// as one line or as four strokes.
void outline(HDC dc, HPEN pen, int32_t left, int32_t top, int32_t right, int32_t bottom, bool strokes) {
  // Takes over the pen: it is deleted at the end, so a caller must pass a fresh one each time and
  // not use it again.
  if (!pen) return;
  const HGDIOBJ old = SelectObject(dc, pen);
  const POINT corners[] = {{left, top}, {left, bottom}, {right, bottom}, {right, top}, {left, top}};
  MoveToEx(dc, corners[0].x, corners[0].y, nullptr);
  // Five points give four sides, i running from 1 to 4; the last side ends on the first corner and
  // closes the frame.
  for (int i = 1; i < 5; ++i) {
    if (strokes) MoveToEx(dc, corners[i - 1].x, corners[i - 1].y, nullptr);
    LineTo(dc, corners[i].x, corners[i].y);
  }
  // The old pen goes back first, because GDI does not delete a pen that is still selected into a
  // DC.
  SelectObject(dc, old);
  DeleteObject(pen);
}

void drawFrame(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t state, bool outlined) {
  // Colour, mode and current position belong to the caller's DC; RestoreDC puts them back at the
  // end.
  const int saved = SaveDC(dc);
  SetBkColor(dc, 0x000000);
  SetBkMode(dc, TRANSPARENT);
  // The black base shows between the dots of the frame drawn over it. State 1 gives black with
  // coloured dots, state 2 black alone, and state 4 gets the base only when outlined, otherwise it
  // is bare white dots.
  if (outlined || state != 4) outline(dc, framePen(0), left, top, right, bottom, false);
  outline(dc, framePen(state), left, top, right, bottom, outlined);
  RestoreDC(dc, saved);
}

// A disc of radius 8 around (x, y) with a black letter on it.
void drawCircledLetter(HDC dc, int32_t x, int32_t y, COLORREF fill, const char* letter) {
  const int saved = SaveDC(dc);
  const HPEN pen = CreatePen(PS_SOLID, 1, 0x000000);
  const HBRUSH brush = CreateSolidBrush(fill);
  // The negative height asks for characters 11 units high rather than a cell of that height.
  const HFONT font = CreateFont(-11, 0, 0, 0, FW_HEAVY, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, "Arial");
  SelectObject(dc, pen);
  SelectObject(dc, brush);
  // Ellipse takes the bounding box: for x = 20 it runs from 12 to 28, which gives the radius of 8.
  Ellipse(dc, x - 8, y - 8, x + 8, y + 8);
  SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, 0x000000);
  // The offset to the middle is fixed and not measured, so it suits one capital letter at this
  // font size. Another size or a longer text needs new offsets.
  TextOut(dc, x - 4, y - 7, letter, -1);
  // Restoring first takes pen, brush and font out of the DC, so that the three deletes below can
  // succeed.
  RestoreDC(dc, saved);
  DeleteObject(font);
  DeleteObject(brush);
  DeleteObject(pen);
}

}  // namespace

// Without the outline, state 4 has no black base and the frame runs on as one line from corner to
// corner.
void TFORM_MAIN::DrawFrameRect(HDC DC, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t State) {
  drawFrame(DC, Left, Top, Right, Bottom, State, false);
}

// The black base is drawn for state 4 too, and the state's own frame starts afresh at each corner.
void TFORM_MAIN::DrawFrameRectOutlined(HDC DC, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                                       int32_t State) {
  drawFrame(DC, Left, Top, Right, Bottom, State, true);
}

void TFORM_MAIN::DrawCenteredText(HDC DC, int32_t Width, const std::string& Text, int32_t Height) {
  const int saved = SaveDC(DC);
  const HFONT font =
      CreateFont(-12, 0, 0, 0, 800, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, "Microsoft Sans Serif");
  // The font has to be selected before the text is measured, since the extent is that of the DC's
  // current font.
  SelectObject(DC, font);
  SetTextColor(DC, 0xFFFFFF);
  SetBkMode(DC, TRANSPARENT);
  // The position worked out below is the top left corner of the text; another alignment left in
  // the DC would shift it.
  SetTextAlign(DC, TA_LEFT | TA_TOP);
  SIZE size{};
  GetTextExtentPoint32(DC, Text.c_str(), static_cast<int>(Text.size()), &size);
  // A text 60 wide in a width of 200 starts at 100 - 30 = 70. A text wider than Width gets a
  // negative start and sticks out on both sides.
  TextOut(DC, Width / 2 - size.cx / 2, Height / 2 - size.cy / 2, Text.c_str(), static_cast<int>(Text.size()));
  RestoreDC(DC, saved);
  DeleteObject(font);
}

void TFORM_MAIN::DrawCircledG(HDC DC, int32_t X, int32_t Y) { drawCircledLetter(DC, X, Y, 0xFFFFFF, "G"); }

// ---- button glyphs ---------------------------------------------------------------

namespace {

// The pen of a button glyph's state: white, or one of the palette's reserved
// entries; any other state black and 1 pixel wide.
HPEN buttonPen(int32_t state, int32_t width) {
  // PALETTEINDEX names an entry of the palette selected into the DC, so the colour of states 1 to
  // 3 follows that palette. The caller owns the pen and hands it to strokes or polyline, which
  // delete it.
  switch (state) {
    case 0: return CreatePen(PS_SOLID, width, 0xFFFFFF);
    case 1: return CreatePen(PS_SOLID, width, PALETTEINDEX(253));
    case 2: return CreatePen(PS_SOLID, width, PALETTEINDEX(251));
    case 3: return CreatePen(PS_SOLID, width, PALETTEINDEX(252));
    default: return CreatePen(PS_SOLID, 1, 0x000000);
  }
}

// Draws the strokes, each a line from its first point to its second, with the pen.
void strokes(HDC dc, HPEN pen, std::initializer_list<RECT> lines) {
  // RECT serves only as a pair of points here, so right may lie left of left and bottom above top.
  // The pen is used up, as in outline.
  const HGDIOBJ old = SelectObject(dc, pen);
  for (const RECT& l : lines) {
    MoveToEx(dc, l.left, l.top, nullptr);
    LineTo(dc, l.right, l.bottom);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Takes over the pen like strokes does. The figure is closed only if the list repeats its first
// point at the end.
void polyline(HDC dc, HPEN pen, std::initializer_list<POINT> points) {
  const HGDIOBJ old = SelectObject(dc, pen);
  Polyline(dc, points.begin(), static_cast<int>(points.size()));
  SelectObject(dc, old);
  DeleteObject(pen);
}

// A triangle pointing right (or left, mirrored) with its upper part filled by strokes.
void triangle(HDC dc, const TRect& box, int32_t state, int32_t width, bool left) {
  const int32_t x = box.left, top = box.top, right = box.right, bottom = box.bottom;
  const int32_t middle = (top + bottom) / 2;
  // For a box from 0 to 20 pointing right, base is 4 and tip 16, and the outline runs (4,4),
  // (16,10), (4,16) and back. Mirrored, base is 16 and tip 4.
  const int32_t base = left ? right - 4 : x + 4, tip = left ? x + 4 : right - 4;
  const int32_t inward = left ? 1 : -1;  // from the tip towards the base
  polyline(dc, buttonPen(state, width), {{base, top + 4}, {tip, middle}, {base, bottom - 4}, {base, top + 4}});
  // In that box the rows 5 to 9 end at x = 12, 14, 16, 14 and 12. A second pen is needed because
  // polyline has deleted the first. The rows hang on the top edge and do not grow with the box.
  strokes(dc, buttonPen(state, width),
          {RECT{base, top + 5, tip + 4 * inward, top + 5}, RECT{base, top + 6, tip + 2 * inward, top + 6},
           RECT{base, top + 7, tip, top + 7}, RECT{base, top + 8, tip + 2 * inward, top + 8},
           RECT{base, top + 9, tip + 4 * inward, top + 9}});
}

}  // namespace

void TFORM_MAIN::DrawButtonBox(HDC DC, const TRect& Box, int32_t State, int32_t PenWidth) {
  polyline(DC, buttonPen(State, PenWidth),
           {{Box.left, Box.top}, {Box.right, Box.top}, {Box.right, Box.bottom}, {Box.left, Box.bottom},
            {Box.left, Box.top}});
}

void TFORM_MAIN::DrawButtonNext(HDC DC, const TRect& Box, int32_t State, int32_t PenWidth) {
  triangle(DC, Box, State, PenWidth, false);
}

void TFORM_MAIN::DrawButtonPrevious(HDC DC, const TRect& Box, int32_t State, int32_t PenWidth) {
  triangle(DC, Box, State, PenWidth, true);
}

void TFORM_MAIN::DrawButtonClose(HDC DC, const TRect& Box, int32_t State, int32_t PenWidth) {
  const int32_t x = Box.left, top = Box.top, right = Box.right, bottom = Box.bottom;
  // Each diagonal is two lines one pixel apart, which thickens the cross. LineTo leaves out its
  // last point, so the ends lie one row further: in a box from 0 to 20 the first line aims at
  // (16,17) and stops in row 16.
  strokes(DC, buttonPen(State, PenWidth),
          {RECT{x + 4, top + 4, right - 4, bottom - 3}, RECT{x + 5, top + 4, right - 3, bottom - 3},
           RECT{x + 4, bottom - 4, right - 4, top + 3}, RECT{x + 5, bottom - 4, right - 3, top + 3}});
}

void TFORM_MAIN::DrawCircledK(HDC DC, int32_t X, int32_t Y, COLORREF Fill) { drawCircledLetter(DC, X, Y, Fill, "K"); }

void TFORM_MAIN::DrawSyncMarker(HDC DC, int32_t X, int32_t Y) const {
  const TSeriesRecord* series = ViewportSeries();
  // FormKeyDown toggles Linked with Ctrl+S. Without a series nothing is drawn.
  if (series && series->Linked) drawCircledLetter(DC, X, Y, 0xFFFFFF, "S");
}

void TFORM_MAIN::DrawSelectAllButton(HDC DC, int32_t X, int32_t Y) const {
  const TSeriesRecord* series = ViewportSeries();
  const int saved = SaveDC(DC);
  const HBRUSH white = CreateSolidBrush(0xFFFFFF);
  const HBRUSH black = CreateSolidBrush(0x000000);
  if (series && series->SliceSeries) {
    const HPEN pen = CreatePen(PS_SOLID, 1, 0x000000);
    SelectObject(DC, pen);
    SelectObject(DC, white);
    // Rectangle leaves out its right and bottom edge, so this covers X - 8 to X + 8, 17 pixels
    // with X in the middle. The cross below relies on that.
    Rectangle(DC, X - 8, Y - 8, X + 9, Y + 9);
    MoveToEx(DC, X - 8, Y, nullptr);
    LineTo(DC, X + 9, Y);
    MoveToEx(DC, X, Y - 8, nullptr);
    LineTo(DC, X, Y + 9);
    RestoreDC(DC, saved);
    DeleteObject(pen);
  } else {
    const HPEN pen = CreatePen(PS_SOLID, 1, 0xFFFFFF);
    SelectObject(DC, pen);
    SelectObject(DC, white);
    // The white ground covers X - 9 to X + 7. The black squares take X - 9 to X - 2 and X to X +
    // 7, so column and row -1 stay white as a gap, and so does the upper left quarter. The white
    // pen also edges each black square.
    Rectangle(DC, X - 9, Y - 9, X + 8, Y + 8);
    SelectObject(DC, black);
    Rectangle(DC, X, Y - 9, X + 8, Y - 1);   // upper right
    Rectangle(DC, X, Y, X + 8, Y + 8);       // lower right
    Rectangle(DC, X - 9, Y, X - 1, Y + 8);   // lower left
    RestoreDC(DC, saved);
    DeleteObject(pen);
  }
  // Both branches have restored the DC by now, so neither brush is still selected.
  DeleteObject(white);
  DeleteObject(black);
}

void TFORM_MAIN::DrawPenButton(HDC DC, int32_t X, int32_t Y) const {
  const TSeriesRecord* series = ViewportSeries();
  if (series && series->ScoutAllLines) {
    // Three parallel strokes, each 3 to the right and 1 below the last: around (0,0) the black
    // ones start at (-7,4), (-4,5) and (-1,6).
    for (int32_t i = 0; i < 3; ++i) {
      strokes(DC, CreatePen(PS_SOLID, 2, 0x000000), {RECT{X + 3 * i - 7, Y + i + 4, X + 3 * i + 3, Y + i - 6}});
      // The white stroke lies one pixel up and left of the black one and must come second, so that
      // the black remains as its shadow.
      strokes(DC, CreatePen(PS_SOLID, 2, 0xFFFFFF), {RECT{X + 3 * i - 8, Y + i + 3, X + 3 * i + 2, Y + i - 7}});
    }
  } else {
    strokes(DC, CreatePen(PS_SOLID, 2, 0x000000), {RECT{X - 7, Y + 7, X + 7, Y - 7}});
    strokes(DC, CreatePen(PS_SOLID, 2, 0xFFFFFF), {RECT{X - 8, Y + 6, X + 6, Y - 8}});
  }
}

int32_t TFORM_MAIN::ScoutInsetSize(const std::string& Axis, int32_t PanelWidth, double ScoutWidth,
                                   double ScoutHeight, int32_t PanelHeight) {
  // Written as !(x > 0), the tests on the scout size turn away NaN as well as zero and negative
  // values, which keeps the division below defined.
  if (PanelWidth <= 0 || !(ScoutWidth > 0) || !(ScoutHeight > 0) || PanelHeight <= 0) return 0;
  // A quarter of the panel, at most 200: a panel of 600 gives 150, one of 1000 gives 200. Any axis
  // other than "x" returns the height, so a scout of 512 by 256 gives 75 for that 150.
  const int32_t width = std::min(TruncToInt32(PanelWidth * 25 * 0.01), 200);
  if (Axis == "x") return width;
  // In floating point: a scout taller than wide has a ratio below 1.
  return TruncToInt32(width * ScoutHeight / ScoutWidth);
}
