#pragma once
// A multi-channel level display: 1 to 100 vertical bars side by side, each scaled from
// Min..Max to the height, with a cap in a second colour, an optional LED look (every
// second row in the face colour) and optional separator columns. The application feeds
// it channel values; it has no input of its own.
#include "TGraphicControl.h"

#include <array>
#include <cstdint>

class TwkSpectrum : public TGraphicControl {
public:
  explicit TwkSpectrum(TComponent* AOwner);

  // Channel 1..100; the value is clamped into Min..Max. Other channel numbers do nothing.
  void SetChannel(int Channel, int Value);
  // The value of channel 1..100, 0 for other numbers.
  int GetChannel(int Channel) const;
  // (value - Min) * 100 div (Max - Min); 0 while Max equals Min.
  int ValueToPercent(int Value) const;
  // At least 20 wide and 35 high.
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

  // The bars shown, the first n channels; kept in 1..100.
  int NumberOfChannels() const { return FNumberOfChannels; }
  void SetNumberOfChannels(int Value);
  int Min() const { return FMin; }
  // Above Max stores Max - 1; every channel is clamped again.
  void SetMin(int Value);
  int Max() const { return FMax; }
  // Below Min stores Min + 1; every channel is clamped again.
  void SetMax(int Value);
  TColor BarColor() const { return FBarColor; }
  void SetBarColor(TColor Value);
  // The background with the LED look.
  TColor BarOffColor() const { return FBarOffColor; }
  void SetBarOffColor(TColor Value);
  // The background without the LED look; separators and LED rows.
  TColor FaceColor() const { return FFaceColor; }
  void SetFaceColor(TColor Value);
  TColor TopColor() const { return FTopColor; }
  void SetTopColor(TColor Value);
  // The cap height in pixels; 0 or less shows no cap.
  int TopSize() const { return FTopSize; }
  void SetTopSize(int Value);
  bool UseLed() const { return FUseLed; }
  void SetUseLed(bool Value);
  bool UseSep() const { return FUseSep; }
  void SetUseSep(bool Value);

  TNotifyEvent OnPaint;

protected:
  void Paint() override;

private:
  void ClampChannels();

  std::array<int32_t, 100> FChannels{};
  int FNumberOfChannels = 20;
  int FMin = 0;
  int FMax = 100;
  TColor FBarColor = 0x00FF00;
  TColor FBarOffColor = 0x008000;
  TColor FFaceColor = clBlack;
  TColor FTopColor = 0x00FFFF;
  int FTopSize = 2;
  bool FUseLed = true;
  bool FUseSep = true;
};
