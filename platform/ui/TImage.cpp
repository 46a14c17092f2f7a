/*
 * Draws a picture within a control's bounds. A change in the picture comes through its OnChange
 * handler to PictureChanged, which may resize the control and then repaints it. Paint takes the
 * target rectangle from DestRect, so stretching and centring work the same for opaque and
 * transparent drawing.
 */
#include "TImage.h"

#include "Gdi.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TPicture.h"

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), FPicture(std::make_unique<TPicture>()) {
  FPicture->OnChange = [this] { PictureChanged(); };
  SetBounds(0, 0, 105, 105);
}

// The handler captures this, and FPicture is destroyed only after this body, so it is detached
// first.
TImage::~TImage() { FPicture->OnChange = nullptr; }

TCanvas* TImage::Canvas() {
  TBitmap* bm = FPicture->Bitmap();
  if (bm->Empty()) bm->SetSize(Width(), Height());
  return bm->Canvas();
}

void TImage::SetStretch(bool Value) {
  if (Value == FStretch) return;
  FStretch = Value;
  Invalidate();
}

void TImage::SetCenter(bool Value) {
  if (Value == FCenter) return;
  FCenter = Value;
  Invalidate();
}

void TImage::SetAutoSize(bool Value) {
  FAutoSize = Value;
  if (Value) PictureChanged();
}

void TImage::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  Invalidate();
}

void TImage::PictureChanged() {
  if (FAutoSize && FPicture->Width() > 0 && FPicture->Height() > 0)
    SetBounds(Left(), Top(), FPicture->Width(), FPicture->Height());
  Invalidate();
}

TRect TImage::DestRect() const {
  if (FStretch) return TRect(0, 0, Width(), Height());
  const int w = FPicture->Width(), h = FPicture->Height();
  // A picture 45 wide in a control 105 wide starts at 30; one 205 wide starts at -50.
  if (FCenter) return Bounds((Width() - w) / 2, (Height() - h) / 2, w, h);
  return TRect(0, 0, w, h);
}

void TImage::Paint() {
  if (!FPicture->HasBitmap() || FPicture->Bitmap()->Empty()) return;
  TBitmap* picture = FPicture->Bitmap();
  // The qualified name matters: TImage::Canvas would give the picture's own canvas, and the bitmap
  // would be drawn onto itself.
  TCanvas* canvas = TGraphicControl::Canvas();
  if (!FTransparent) {
    canvas->StretchDraw(DestRect(), picture);
    return;
  }
  const TRect r = DestRect();
  const COLORREF key = ColorToRGB(picture->Canvas()->Pixel(0, picture->Height() - 1));
  TransparentBlt(canvas->Handle(), r.left, r.top, r.Width(), r.Height(), picture->Canvas()->Handle(), 0, 0,
                 picture->Width(), picture->Height(), key);
}
