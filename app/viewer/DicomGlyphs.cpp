// Frames, centred texts and badges that the viewport draws over its images.
#include "Dicom.h"

#include "Gdi.h"
#include "Settings.h"

#include <string>

namespace {

// The pen of a frame state; null for state 2, which draws nothing of its own.
HPEN framePen(int32_t state) {
  if (state == 2) return nullptr;
  if (state == 1 || state == 3 || state == 4) {
    const COLORREF color = state == 4 ? 0xFFFFFF : ColorToRGB(colTmpRahmen);
    const LOGBRUSH brush{BS_SOLID, color, 0};
    return ExtCreatePen(PS_GEOMETRIC | PS_DOT, 1, &brush, 0, nullptr);
  }
  return CreatePen(PS_SOLID, 1, 0x000000);
}

// (left, top) to (left, bottom) to (right, bottom) to (right, top) and back,
// as one line or as four strokes.
void outline(HDC dc, HPEN pen, int32_t left, int32_t top, int32_t right, int32_t bottom, bool strokes) {
  if (!pen) return;
  const HGDIOBJ old = SelectObject(dc, pen);
  const POINT corners[] = {{left, top}, {left, bottom}, {right, bottom}, {right, top}, {left, top}};
  MoveToEx(dc, corners[0].x, corners[0].y, nullptr);
  for (int i = 1; i < 5; ++i) {
    if (strokes) MoveToEx(dc, corners[i - 1].x, corners[i - 1].y, nullptr);
    LineTo(dc, corners[i].x, corners[i].y);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

void drawFrame(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t state, bool outlined) {
  const int saved = SaveDC(dc);
  SetBkColor(dc, 0x000000);
  SetBkMode(dc, TRANSPARENT);
  if (outlined || state != 4) outline(dc, framePen(0), left, top, right, bottom, false);
  outline(dc, framePen(state), left, top, right, bottom, outlined);
  RestoreDC(dc, saved);
}

// A disc of radius 8 around (x, y) with a black letter on it.
void drawCircledLetter(HDC dc, int32_t x, int32_t y, COLORREF fill, const char* letter) {
  const int saved = SaveDC(dc);
  const HPEN pen = CreatePen(PS_SOLID, 1, 0x000000);
  const HBRUSH brush = CreateSolidBrush(fill);
  const HFONT font = CreateFont(-11, 0, 0, 0, FW_HEAVY, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, "Arial");
  SelectObject(dc, pen);
  SelectObject(dc, brush);
  Ellipse(dc, x - 8, y - 8, x + 8, y + 8);
  SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, 0x000000);
  TextOut(dc, x - 4, y - 7, letter, -1);
  RestoreDC(dc, saved);
  DeleteObject(font);
  DeleteObject(brush);
  DeleteObject(pen);
}

}  // namespace

void TFORM_MAIN::DrawFrameRect(HDC DC, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t State) {
  drawFrame(DC, Left, Top, Right, Bottom, State, false);
}

void TFORM_MAIN::DrawFrameRectOutlined(HDC DC, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                                       int32_t State) {
  drawFrame(DC, Left, Top, Right, Bottom, State, true);
}

void TFORM_MAIN::DrawCenteredText(HDC DC, int32_t Width, const std::string& Text, int32_t Height) {
  const int saved = SaveDC(DC);
  const HFONT font =
      CreateFont(-12, 0, 0, 0, 800, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, "Microsoft Sans Serif");
  SelectObject(DC, font);
  SetTextColor(DC, 0xFFFFFF);
  SetBkMode(DC, TRANSPARENT);
  SetTextAlign(DC, TA_LEFT | TA_TOP);
  SIZE size{};
  GetTextExtentPoint32(DC, Text.c_str(), static_cast<int>(Text.size()), &size);
  TextOut(DC, Width / 2 - size.cx / 2, Height / 2 - size.cy / 2, Text.c_str(), static_cast<int>(Text.size()));
  RestoreDC(DC, saved);
  DeleteObject(font);
}

void TFORM_MAIN::DrawCircledG(HDC DC, int32_t X, int32_t Y) { drawCircledLetter(DC, X, Y, 0xFFFFFF, "G"); }
