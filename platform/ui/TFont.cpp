/*
 * Holds a font description and makes the GDI font from it on the first call to Handle(). Setters
 * that alter the GDI font go through changed(), which drops the handle and notifies the owner, so
 * a handle is good only until the next change.
 */
#include "TFont.h"

#include "Gdi.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstring>

int ScreenPixelsPerInch() {
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    if (QScreen* s = app->primaryScreen()) {
      int dpi = int(s->logicalDotsPerInch() + 0.5);
      if (dpi > 0) return dpi;
    }
  return 96;
}

TFont::TFont() : m_pixelsPerInch(ScreenPixelsPerInch()) {}

TFont::~TFont() {
  if (m_handle) DeleteObject(m_handle);
}

void TFont::changed() {
  // The owner deselects the old handle first, so it can go.
  HFONT old = m_handle;
  // Cleared before OnChange, so that an owner calling Handle() from there gets a font with the new
  // settings.
  m_handle = nullptr;
  if (OnChange) OnChange();
  if (old) DeleteObject(old);
}

void TFont::SetName(const std::string& name) {
  if (name == m_name) return;
  m_name = name;
  changed();
}

void TFont::SetHeight(int height) {
  if (height == m_height) return;
  m_height = height;
  changed();
}

int TFont::Size() const { return -MulDiv(m_height, 72, m_pixelsPerInch); }

// Negative heights measure the characters without internal leading. At 96 pixels per inch 10
// points give -13, and Size() turns that back into 10 by rounding 9.75.
void TFont::SetSize(int points) { SetHeight(-MulDiv(points, m_pixelsPerInch, 72)); }

void TFont::SetColor(TColor color) {
  if (color == m_color) return;
  m_color = color;
  if (OnChange) OnChange();  // the colour is no part of the GDI font
}

void TFont::SetStyle(TFontStyles style) {
  if (style == m_style) return;
  m_style = style;
  changed();
}

void TFont::SetPitch(TFontPitch pitch) {
  if (pitch == m_pitch) return;
  m_pitch = pitch;
  changed();
}

void TFont::SetCharset(BYTE charset) {
  if (charset == m_charset) return;
  m_charset = charset;
  changed();
}

void TFont::SetQuality(TFontQuality quality) {
  if (quality == m_quality) return;
  m_quality = quality;
  changed();
}

// Changes only later point conversions; the height in pixels stays.
void TFont::SetPixelsPerInch(int ppi) {
  if (ppi > 0) m_pixelsPerInch = ppi;
}

// Leaves the resolution and the OnChange handler as they are.
void TFont::Assign(const TFont& other) {
  if (&other == this) return;
  m_name = other.m_name;
  m_height = other.m_height;
  m_color = other.m_color;
  m_style = other.m_style;
  m_pitch = other.m_pitch;
  m_charset = other.m_charset;
  m_quality = other.m_quality;
  changed();
}

HFONT TFont::Handle() {
  if (!m_handle) {
    LOGFONT lf{};
    lf.lfHeight = m_height;
    lf.lfWeight = m_style.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = m_style.Contains(fsItalic);
    lf.lfUnderline = m_style.Contains(fsUnderline);
    lf.lfStrikeOut = m_style.Contains(fsStrikeOut);
    lf.lfCharSet = m_charset;
    lf.lfQuality = BYTE(m_quality);
    lf.lfPitchAndFamily = BYTE(m_pitch == fpFixed ? FIXED_PITCH
                               : m_pitch == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH);
    // The structure starts zeroed and its last character is never written, so a cut name stays
    // terminated.
    std::strncpy(lf.lfFaceName, m_name.c_str(), LF_FACESIZE - 1);
    m_handle = CreateFontIndirect(&lf);
  }
  return m_handle;
}
