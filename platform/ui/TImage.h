#pragma once
// An image control: shows its picture at its own size, centred, or stretched.
#include "TGraphicControl.h"

#include <memory>

class TCanvas;
class TPicture;

class TImage : public TGraphicControl {
public:
  explicit TImage(TComponent* AOwner);
  ~TImage() override;

  TPicture* Picture() const { return FPicture.get(); }
  // The canvas of the picture's bitmap; an empty picture first gets a bitmap of the
  // control's size.
  TCanvas* Canvas();
  bool Stretch() const { return FStretch; }
  void SetStretch(bool Value);
  bool Center() const { return FCenter; }
  void SetCenter(bool Value);
  // Sizes the control to the picture.
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  // The colour of the picture's bottom-left pixel lets the parent show through.
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);

protected:
  void Paint() override;

private:
  void PictureChanged();
  TRect DestRect() const;
  std::unique_ptr<TPicture> FPicture;
  bool FStretch = false;
  bool FCenter = false;
  bool FAutoSize = false;
  bool FTransparent = false;
};
