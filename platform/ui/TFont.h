#pragma once
// The font of the form class library. Height is GDI's: negative = character height,
// positive = cell height, in pixels; Size is in points at PixelsPerInch.
#include "Colors.h"
#include "GdiTypes.h"
#include <functional>
#include <string>

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };

// A set of font styles: TFontStyles() << fsBold << fsItalic.
class TFontStyles {
public:
  TFontStyles() = default;
  TFontStyles& operator<<(TFontStyle s) { m_bits |= 1u << s; return *this; }
  TFontStyles& operator>>(TFontStyle s) { m_bits &= ~(1u << s); return *this; }
  bool Contains(TFontStyle s) const { return (m_bits >> s) & 1u; }
  bool Empty() const { return m_bits == 0; }
  bool operator==(const TFontStyles& o) const { return m_bits == o.m_bits; }
  bool operator!=(const TFontStyles& o) const { return m_bits != o.m_bits; }

private:
  unsigned m_bits = 0;
};

enum TFontPitch { fpDefault, fpVariable, fpFixed };
enum TFontQuality { fqDefault, fqDraft, fqProof, fqNonAntialiased, fqAntialiased, fqClearType };

class TFont {
public:
  TFont();
  ~TFont();
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;

  const std::string& Name() const { return m_name; }
  void SetName(const std::string& name);
  int Height() const { return m_height; }
  void SetHeight(int height);
  int Size() const;
  void SetSize(int points);
  TColor Color() const { return m_color; }
  void SetColor(TColor color);
  TFontStyles Style() const { return m_style; }
  void SetStyle(TFontStyles style);
  TFontPitch Pitch() const { return m_pitch; }
  void SetPitch(TFontPitch pitch);
  BYTE Charset() const { return m_charset; }
  void SetCharset(BYTE charset);
  TFontQuality Quality() const { return m_quality; }
  void SetQuality(TFontQuality quality);
  int PixelsPerInch() const { return m_pixelsPerInch; }
  void SetPixelsPerInch(int ppi);
  void Assign(const TFont& other);
  HFONT Handle();

  std::function<void()> OnChange;

private:
  void changed();
  std::string m_name = "MS Sans Serif";
  int m_height = -11;
  TColor m_color = clWindowText;
  TFontStyles m_style;
  TFontPitch m_pitch = fpDefault;
  BYTE m_charset = 1;  // DEFAULT_CHARSET
  TFontQuality m_quality = fqDefault;
  int m_pixelsPerInch = 96;
  HFONT m_handle = nullptr;
};

// The screen's logical resolution: from the primary screen once a Qt application runs, else 96.
int ScreenPixelsPerInch();
