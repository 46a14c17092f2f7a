#pragma once
// Gradient panels: the area filled from Color to EndColor in Bands + 1 solid strips of
// one of seven geometries, or with the steel pattern. TwBlendPaint is a window that
// hosts child controls (title bars and dialog backgrounds); TwNWBlendPaint is its
// non-windowed twin, which can let the mouse through to what lies beneath.
#include "TCustomControl.h"
#include "TGraphicControl.h"

#include <cstdint>

class TCanvas;

enum gradType { gHorz, gVert, gCenter, gTopLeftBottomRight, gTopRightBottomLeft, gDiagLeft, gDiagRight };

// What both panels paint: the start colour and its signed difference to the end colour
// per channel, and the strips.
class TBlendGradient {
public:
  // Both colours are resolved to RGB first, so system colours may be used.
  void SetColors(TColor Start, TColor End);
  // Colour step k of n: each channel start + MulDiv(k, difference, n), low 8 bits.
  COLORREF StepColor(int k, int n) const;
  void Paint(TCanvas* Canvas, int Width, int Height) const;

  TColor EndColor = clBlack;
  int Bands = 255;
  gradType FillType = gVert;
  bool SteelLook = false;

private:
  void PaintStart(TCanvas* Canvas, int W, int H) const;
  void PaintStrips(TCanvas* Canvas, int W, int H, bool Vertical) const;
  void PaintCenter(TCanvas* Canvas, int W, int H) const;
  void PaintCorner(TCanvas* Canvas, int W, int H, bool BottomRight) const;
  void PaintDiagonal(TCanvas* Canvas, int W, int H, bool FromLeft) const;
  uint8_t r0 = 0, g0 = 0, b0 = 0;
  int16_t dr = 0, dg = 0, db = 0;
};

// The properties, colour handling and painting that both panels share.
template <class Base>
class TBlendPanel : public Base {
public:
  explicit TBlendPanel(TComponent* AOwner);

  TColor EndColor() const { return FGradient.EndColor; }
  void SetEndColor(TColor Value);
  int Bands() const { return FGradient.Bands; }
  void SetBands(int Value);
  gradType FillType() const { return FGradient.FillType; }
  // Always repaints, also with the current value.
  void SetFillType(gradType Value);
  bool SteelLook() const { return FGradient.SteelLook; }
  void SetSteelLook(bool Value);

  // Fired after every paint.
  TNotifyEvent OnPaint;

protected:
  void Paint() override;
  void WndProc(TMessage& Message) override;

private:
  TBlendGradient FGradient;
};

class TwBlendPaint : public TBlendPanel<TCustomControl> {
public:
  explicit TwBlendPaint(TComponent* AOwner);
};

class TwNWBlendPaint : public TBlendPanel<TGraphicControl> {
public:
  explicit TwNWBlendPaint(TComponent* AOwner);

  // While set, the panel is invisible to hit-testing: clicks reach what lies beneath.
  bool PassMouseOn() const { return FPassMouseOn; }
  void SetPassMouseOn(bool Value) { FPassMouseOn = Value; }

protected:
  void WndProc(TMessage& Message) override;

private:
  bool FPassMouseOn = false;
};

extern template class TBlendPanel<TCustomControl>;
extern template class TBlendPanel<TGraphicControl>;
