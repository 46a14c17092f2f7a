#include "TGraphicControl.h"

#include "DeviceContext.h"
#include "TCanvas.h"
#include "TFont.h"
#include "TWinControl.h"

#include <QImage>

#include <algorithm>

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}

TGraphicControl::~TGraphicControl() = default;

TCanvas* TGraphicControl::Canvas() {
  if (!FCanvas) {
    FCanvas = std::make_unique<TCanvas>(DeviceContext::Kind::Display);
    FCanvas->Font->Assign(*Font());
  }
  DeviceContext* dc = FCanvas->DC();
  TWinControl* parent = Parent();
  if (!parent) {
    static QImage* nowhere = new QImage(1, 1, QImage::Format_RGB32);
    dc->BindImage(nowhere, DeviceContext::Kind::Display);
    return FCanvas.get();
  }
  dc->BindImage(parent->BackBuffer(), DeviceContext::Kind::Display);
  dc->SelectClip(nullptr);
  const TRect m = parent->NonClientMargins();
  dc->SetOrigin(POINT{m.left + Left(), m.top + Top()});
  // Clipped to the control and to the parent's client area.
  RECT clip{0, 0, Width(), Height()};
  clip.left = std::max<LONG>(clip.left, -Left());
  clip.top = std::max<LONG>(clip.top, -Top());
  clip.right = std::min<LONG>(clip.right, parent->ClientWidth() - Left());
  clip.bottom = std::min<LONG>(clip.bottom, parent->ClientHeight() - Top());
  dc->IntersectClip(clip);
  parent->FlushLater();
  return FCanvas.get();
}

void TGraphicControl::Paint() {}

void TGraphicControl::Dispatch(TMessage& Message) {
  if (Message.Msg != WM_PAINT) {
    TControl::Dispatch(Message);
    return;
  }
  TCanvas* canvas = Canvas();
  DeviceContext* dc = canvas->DC();
  // The saved state holds none of the canvas's own objects: a font, brush or pen
  // that changes while painting can then be deleted, not left behind for good.
  canvas->Refresh();
  const int saved = dc->Save();
  canvas->Handle();
  Paint();
  canvas->Refresh();
  dc->Restore(saved);
}
