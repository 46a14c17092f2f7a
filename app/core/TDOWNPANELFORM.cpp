#include "TDOWNPANELFORM.h"

#include "TCanvas.h"
#include "TFont.h"

#include <algorithm>

TProgressGauge::TProgressGauge(TComponent* AOwner) : TGraphicControl(AOwner) {
  ControlStyle |= csOpaque;
  SetBounds(0, 0, 75, 17);
}

void TProgressGauge::SetPercent(int32_t Value) {
  const int32_t percent = std::min<int32_t>(static_cast<uint8_t>(Value), 100);
  if (percent == FPercent) return;
  FPercent = percent;
  Invalidate();
}

void TProgressGauge::SetBarColor(TColor Value) {
  FBarColor = Value;
  Invalidate();
}

void TProgressGauge::Paint() {
  TCanvas* c = Canvas();
  const TRect all = ClientRect();
  // A raised one-pixel bevel, one pixel of Color, then the bar.
  c->Pen->SetColor(clBtnHighlight);
  c->MoveTo(all.left, all.bottom - 1);
  c->LineTo(all.left, all.top);
  c->LineTo(all.right - 1, all.top);
  c->Pen->SetColor(clBtnShadow);
  c->LineTo(all.right - 1, all.bottom - 1);
  c->LineTo(all.left, all.bottom - 1);
  const TRect area(all.left + 1, all.top + 1, all.right - 1, all.bottom - 1);
  c->Brush->SetStyle(bsSolid);
  c->Brush->SetColor(Color());
  c->FillRect(area);
  const TRect bar(area.left + 1, area.top + 1, area.right - 1, area.bottom - 1);
  const TRect filled(bar.left, bar.top, bar.left + bar.Width() * FPercent / 100, bar.bottom);
  c->Brush->SetColor(FBarColor);
  c->FillRect(filled);

  // The caption pattern knows only "%%".
  std::string text;
  for (size_t i = 0; i < Caption().size(); ++i) {
    text += Caption()[i];
    if (Caption()[i] == '%' && i + 1 < Caption().size() && Caption()[i + 1] == '%') ++i;
  }
  if (text.empty()) return;
  c->Font->Assign(*Font());
  const TSize size = c->TextExtent(text);
  const int x = bar.left + std::max(0, (bar.Width() - size.cx) / 2);
  const int y = bar.top + std::max(0, (bar.Height() - size.cy) / 2);
  c->Brush->SetStyle(bsClear);
  c->Font->SetColor(Color());
  c->TextRect(filled, x, y, text);
  c->Font->SetColor(FBarColor);
  c->TextRect(TRect(filled.right, bar.top, bar.right, bar.bottom), x, y, text);
}

namespace {

TControl* namedControl(TComponent* owner, const char* name, const char* caption = "") {
  auto* control = new TControl(owner);
  control->Name = name;
  control->SetCaption(caption);
  return control;
}

TProgressGauge* namedGauge(TComponent* owner, const char* name) {
  auto* gauge = new TProgressGauge(owner);
  gauge->Name = name;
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
