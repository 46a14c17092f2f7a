#pragma once
// The glyph and caption of a speed button or bitmap button: up to four images side
// by side (up, disabled, down, exclusive), the bottom-left pixel's colour transparent,
// an embossed disabled image when the glyph has none; laid out with the caption.
#include "StdCtrlTypes.h"

#include <memory>
#include <string>

class TBitmap;
class TCanvas;

class TButtonGlyph {
public:
  TButtonGlyph();
  ~TButtonGlyph();

  // The glyph stays owned here; SetGlyph copies.
  TBitmap* Glyph() const { return m_glyph.get(); }
  void SetGlyph(const TBitmap* glyph);
  int NumGlyphs() const { return m_numGlyphs; }
  void SetNumGlyphs(int n);
  bool Empty() const;

  // Draws glyph and caption into Client of the canvas; returns the caption's rectangle.
  TRect Draw(TCanvas* canvas, const TRect& client, const TPoint& offset, const std::string& caption,
             TButtonLayout layout, int margin, int spacing, TButtonState state, TColor face);

private:
  void drawGlyph(TCanvas* canvas, const TPoint& at, TButtonState state, TColor face);
  std::unique_ptr<TBitmap> m_glyph;
  int m_numGlyphs = 1;
};
