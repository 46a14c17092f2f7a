/*
 * Keeps a colour, a style and a pattern bitmap, and turns them into a GDI brush only when Handle
 * is asked for one. A change drops the cached brush through changed, so the next Handle call
 * builds a new one.
 */
#include "TBrush.h"

#include "Gdi.h"
#include "TBitmap.h"

TBrush::TBrush() = default;

TBrush::~TBrush() {
  if (m_handle) DeleteObject(m_handle);
}

void TBrush::changed() {
  // The owner deselects the old handle first, so it can go.
  HBRUSH old = m_handle;
  // Cleared before OnChange runs, so a listener that calls Handle gets a brush with the new
  // values.
  m_handle = nullptr;
  if (OnChange) OnChange();
  if (old) DeleteObject(old);
}

void TBrush::SetColor(TColor color) {
  if (color == m_color && m_style == bsSolid) return;
  m_color = color;
  // Choosing a colour makes a clear brush solid, so bsClear has to be set after the colour.
  if (m_style == bsClear) m_style = bsSolid;
  changed();
}

void TBrush::SetStyle(TBrushStyle style) {
  if (style == m_style) return;
  m_style = style;
  changed();
}

void TBrush::SetBitmap(TBitmap* bitmap) {
  m_bitmap = bitmap;
  changed();
}

void TBrush::Assign(const TBrush& other) {
  if (&other == this) return;
  m_color = other.m_color;
  m_style = other.m_style;
  m_bitmap = other.m_bitmap;
  changed();
}

HBRUSH TBrush::Handle() {
  if (!m_handle) {
    if (m_bitmap && !m_bitmap->Empty()) {
      m_handle = CreatePatternBrush(m_bitmap->Handle());
    } else {
      LOGBRUSH lb{m_style == bsClear ? BS_NULL : BS_SOLID, ColorToRGB(m_color), 0};
      m_handle = CreateBrushIndirect(&lb);
    }
  }
  return m_handle;
}
