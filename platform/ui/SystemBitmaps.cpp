// The system's own bitmaps that the controls load by number.
#include "Colors.h"
#include "Gdi.h"
#include "GdiObject.h"

#include <cstdint>

HBITMAP LoadBitmap(HINSTANCE instance, const char* name) {
  const auto number = reinterpret_cast<uintptr_t>(name);
  if (instance || number != OBM_COMBO) return nullptr;
  // The combo box arrow: a black triangle pointing down on the button face. Its
  // bottom-left pixel is face, so buttons that take that pixel as transparent see
  // only the arrow.
  static const char* const rows[] = {"1111111", ".11111.", "..111..", "...1..."};
  const HBITMAP bitmap = CreateBitmap(7, 4, 1, 32, nullptr);
  GdiObject* o = GdiTable::find(bitmap, GdiKind::Bitmap);
  if (!o) return nullptr;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const QRgb back = qRgb(GetRValue(face), GetGValue(face), GetBValue(face));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 7; ++x) o->image.setPixel(x, y, rows[y][x] == '1' ? qRgb(0, 0, 0) : back);
  return bitmap;
}
