#pragma once
// The download panel as far as the main window's progress commands reach it: five
// status texts and two gauges. Its drawing, placement and buttons come with the
// web-portal forms.
#include "TForm.h"
#include "TGraphicControl.h"

#include <cstdint>

// A progress gauge: a percentage and a caption pattern ("%%" shows one percent sign).
// Drawn as a bar in BarColor on Color with the caption, inverted where the bar
// covers it; a click fires OnClick.
class TProgressGauge : public TGraphicControl {
public:
  explicit TProgressGauge(TComponent* AOwner);
  int32_t Percent() const { return FPercent; }
  // Takes the value as a byte, at most 100.
  void SetPercent(int32_t Value);
  TColor BarColor() const { return FBarColor; }
  void SetBarColor(TColor Value);

protected:
  void Paint() override;

private:
  int32_t FPercent = 0;
  TColor FBarColor = clWhite;
};

class TDOWNPANELFORM : public TForm {
public:
  explicit TDOWNPANELFORM(TComponent* AOwner);

  TControl* DOWNLOAD_QUEUE;
  TControl* DOWNLOAD_OF;
  TControl* DOWNLOAD_REMAIN;
  TControl* DOWN_SPEED;
  TControl* DOWNLOAD_STATUS;
  TProgressGauge* GAU_FILE;
  TProgressGauge* GAU_COMPL;
};
