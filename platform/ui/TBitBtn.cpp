/*
 * Paints a push button with a picture by delegating to an owned TButtonGlyph. The setters store
 * their value in the glyph or in a field and invalidate; PaintContent later passes it all to Draw.
 */
#include "TBitBtn.h"

#include "TBitmap.h"
#include "TButtonGlyph.h"
#include "TCanvas.h"

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner), FGlyph(std::make_unique<TButtonGlyph>()) {}

TBitBtn::~TBitBtn() = default;

TBitmap* TBitBtn::Glyph() const { return FGlyph->Glyph(); }

void TBitBtn::SetGlyph(const TBitmap* Value) {
  FGlyph->SetGlyph(Value);
  Invalidate();
}

int TBitBtn::NumGlyphs() const { return FGlyph->NumGlyphs(); }

void TBitBtn::SetNumGlyphs(int Value) {
  FGlyph->SetNumGlyphs(Value);
  Invalidate();
}

void TBitBtn::SetLayout(TButtonLayout Value) {
  FLayout = Value;
  Invalidate();
}

void TBitBtn::SetMargin(int Value) {
  // -1 is the lowest value accepted; anything below is ignored without a repaint.
  if (Value < -1) return;
  FMargin = Value;
  Invalidate();
}

void TBitBtn::SetSpacing(int Value) {
  FSpacing = Value;
  Invalidate();
}

void TBitBtn::PaintContent(const TRect& Client, bool Pressed) {
  // Disabled takes precedence over pressed. Pressing moves the content one pixel right and down.
  TButtonState state = !Enabled() ? bsDisabled : Pressed ? bsDown : bsUp;
  FGlyph->Draw(Canvas(), Client, Pressed ? TPoint(1, 1) : TPoint(0, 0), Caption(), FLayout, FMargin,
               FSpacing, state, Color());
}
