#include "TDOWNPANELFORM.h"

namespace {

TControl* namedControl(TComponent* owner, const char* name, const char* caption = "") {
  auto* control = new TControl(owner);
  control->Name = name;
  control->SetCaption(caption);
  return control;
}

// A white bar, 17 high, with the percentage as its caption ("%%" shows one percent sign).
TwGauge* namedGauge(TForm* owner, const char* name) {
  auto* gauge = new TwGauge(owner);
  gauge->Name = name;
  gauge->SetParent(owner);
  gauge->SetHeight(17);
  gauge->SetBarColor(clWhite);
  gauge->SetCaption("0%%");
  return gauge;
}

}  // namespace

TDOWNPANELFORM::TDOWNPANELFORM(TComponent* AOwner)
    : TForm(AOwner),
      DOWNLOAD_QUEUE(namedControl(this, "DOWNLOAD_QUEUE")),
      DOWNLOAD_OF(namedControl(this, "DOWNLOAD_OF")),
      DOWNLOAD_REMAIN(namedControl(this, "DOWNLOAD_REMAIN")),
      DOWN_SPEED(namedControl(this, "DOWN_SPEED")),
      DOWNLOAD_STATUS(namedControl(this, "DOWNLOAD_STATUS")),
      GAU_FILE(namedGauge(this, "GAU_FILE")),
      GAU_COMPL(namedGauge(this, "GAU_COMPL")) {
  SetBorderStyle(bsNone);
  SetBounds(0, 0, 284, 224);
}
