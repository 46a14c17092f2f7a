/*
 * Declares a button that holds layout, margin and spacing itself, while the picture and its glyph
 * count live in the TButtonGlyph it owns.
 */
#pragma once
// A push button with a glyph beside its caption.
#include "TButton.h"

#include <memory>

class TBitmap;
class TButtonGlyph;

class TBitBtn : public TButton {
public:
  explicit TBitBtn(TComponent* AOwner);
  // Defined in the source file, where TButtonGlyph is complete, as unique_ptr needs that to delete
  // it.
  ~TBitBtn() override;

  TBitmap* Glyph() const;
  void SetGlyph(const TBitmap* Value);
  int NumGlyphs() const;
  void SetNumGlyphs(int Value);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout Value);
  int Margin() const { return FMargin; }
  void SetMargin(int Value);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int Value);

protected:
  void PaintContent(const TRect& Client, bool Pressed) override;

private:
  std::unique_ptr<TButtonGlyph> FGlyph;
  TButtonLayout FLayout = blGlyphLeft;
  int FMargin = -1;
  int FSpacing = 4;
};
