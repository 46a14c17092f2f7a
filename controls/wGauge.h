#pragma once
// A horizontal progress gauge: Value within Min..Max as a solid bar or a row of LED
// segments, optionally filled with a tiled bitmap, inside raised or lowered bevels, with
// a caption made by formatting Caption with the percentage and/or the value.
#include "StdCtrlTypes.h"
#include "TGraphicControl.h"

#include <cstdint>
#include <memory>
#include <string>

class TBitmap;

// The arguments the caption pattern gets: the percentage, the value, or both.
enum gaCaptionStyle { gaPctBar, gaTotalBar, gaTotPct, gaPctTot };

class TwGauge : public TGraphicControl {
public:
  explicit TwGauge(TComponent* AOwner);
  ~TwGauge() override;

  int Min() const { return FMin; }
  // Re-applies Max, which stays above Min; Value is not clamped again. Taken up to
  // INT32_MAX - 1, so Min + 1 always fits.
  void SetMin(int Value);
  int Max() const { return FMax; }
  // A value not above Min stores Min + 1; Value is not clamped again.
  void SetMax(int Value);
  int Value() const { return FValue; }
  // Clamped into Min..Max; reaching an end fires OnMinimum or OnMaximum.
  void SetValue(int Value);
  // (Value - Min) * 100 div (Max - Min), within 0..100.
  int Percent() const;
  // Takes the percentage as a byte, at most 100: Value = Min + (Max - Min) * p div 100.
  void SetPercent(int Value);
  virtual void AddValue(int Step);

  // The format pattern of the text ("%d%%"); empty: no text. Repaints at once, also
  // with the same text.
  void SetCaption(const std::string& Value);
  gaCaptionStyle CaptionStyle() const { return FCaptionStyle; }
  void SetCaptionStyle(gaCaptionStyle Value);
  TColor BarColor() const { return FBarColor; }
  void SetBarColor(TColor Value);
  // A copy is kept; while not empty the bar shows it tiled instead of BarColor.
  TBitmap* Glyph() const { return FGlyph.get(); }
  void SetGlyph(const TBitmap* Value);
  // 0: a solid bar; otherwise the number of LED segments.
  int NumberOfLed() const { return FNumberOfLed; }
  void SetNumberOfLed(int Value);
  uint8_t SpaceBetweenLed() const { return FSpaceBetweenLed; }
  void SetSpaceBetweenLed(uint8_t Value);
  uint8_t Margin() const { return FMargin; }
  void SetMargin(uint8_t Value);
  uint8_t FrameWidth() const { return FFrameWidth; }
  void SetFrameWidth(uint8_t Value);
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value);
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut Value);
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int Value);
  // A value change repaints only when Percent changes.
  bool DrawOnlyWhenPCTChange = false;

  TNotifyEvent OnMinimum;
  TNotifyEvent OnMaximum;
  TNotifyEvent OnPaint;

  // The text the caption pattern gives now; the pattern itself when it does not fit.
  std::string CaptionText() const;

protected:
  virtual void BuildGlyphTile();
  virtual void DoMinimum();
  virtual void DoMaximum();
  void Paint() override;
  void Loaded() override;

private:
  void PaintSolid(TCanvas* Canvas, const TRect& Bar);
  void PaintLeds(TCanvas* Canvas, const TRect& Bar);
  // The filled width of a bar area w wide, within 0..w.
  int FilledWidth(int w) const;

  int FMin = 0;
  int FMax = 100;
  int FValue = 0;
  gaCaptionStyle FCaptionStyle = gaPctBar;
  TColor FBarColor = clFuchsia;
  std::unique_ptr<TBitmap> FGlyph;
  std::unique_ptr<TBitmap> FTile;
  int FNumberOfLed = 0;
  uint8_t FSpaceBetweenLed = 1;
  uint8_t FMargin = 1;
  uint8_t FFrameWidth = 0;
  TBevelCut FBevelOuter = bvRaised;
  TBevelCut FBevelInner = bvNone;
  int FBevelWidth = 1;
};
