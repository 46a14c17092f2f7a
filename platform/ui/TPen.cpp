/*
 * Holds the colour, width and style of a pen and builds the GDI pen from them when Handle is
 * called. A setter that changes a value discards the old pen through changed(), so callers should
 * ask for Handle again rather than keep it.
 */
#include "TPen.h"

#include "Gdi.h"

TPen::TPen() = default;

TPen::~TPen() {
  if (m_handle) DeleteObject(m_handle);
}

void TPen::changed() {
  // The owner deselects the old handle first, so it can go.
  HPEN old = m_handle;
  // Cleared before OnChange, so a handler that calls Handle gets a new pen and not the one about
  // to be deleted.
  m_handle = nullptr;
  if (OnChange) OnChange();
  if (old) DeleteObject(old);
}

void TPen::SetColor(TColor color) {
  if (color == m_color) return;
  m_color = color;
  changed();
}

void TPen::SetWidth(int width) {
  if (width == m_width) return;
  m_width = width;
  changed();
}

void TPen::SetStyle(TPenStyle style) {
  if (style == m_style) return;
  m_style = style;
  changed();
}

void TPen::Assign(const TPen& other) {
  if (&other == this) return;
  m_color = other.m_color;
  m_width = other.m_width;
  m_style = other.m_style;
  changed();
}

HPEN TPen::Handle() {
  if (!m_handle) {
    // Indexed by TPenStyle, so the order must match that enum: psClear is 5 and gives PS_NULL.
    static const int kStyles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL,
                                  PS_INSIDEFRAME};
    m_handle = CreatePen(kStyles[m_style], m_width, ColorToRGB(m_color));
  }
  return m_handle;
}
