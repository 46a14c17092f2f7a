#pragma once
// The download panel as far as the main window's progress commands reach it: five
// status texts and two gauges. Its drawing, placement and buttons come with the
// web-portal forms.
#include "TForm.h"
#include "wGauge.h"

class TDOWNPANELFORM : public TForm {
public:
  explicit TDOWNPANELFORM(TComponent* AOwner);

  TControl* DOWNLOAD_QUEUE;
  TControl* DOWNLOAD_OF;
  TControl* DOWNLOAD_REMAIN;
  TControl* DOWN_SPEED;
  TControl* DOWNLOAD_STATUS;
  TwGauge* GAU_FILE;
  TwGauge* GAU_COMPL;
};
