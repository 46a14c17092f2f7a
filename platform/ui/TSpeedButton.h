#pragma once
// A speed button: a glyph and caption on a button face drawn by its parent. In a group
// (GroupIndex > 0) it stays down when clicked and pushes the others of its parent up.
#include "StdCtrlTypes.h"
#include "TGraphicControl.h"

#include <memory>

class TBitmap;
class TButtonGlyph;

class TSpeedButton : public TGraphicControl {
public:
  explicit TSpeedButton(TComponent* AOwner);
  ~TSpeedButton() override;

  TBitmap* Glyph() const;
  void SetGlyph(const TBitmap* Value);
  int NumGlyphs() const;
  void SetNumGlyphs(int Value);
  // The face shows its bevel only while the pointer is over the button or it is down.
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int Value);
  // A button down in a group goes up again when clicked.
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value);
  bool Down() const { return FDown; }
  void SetDown(bool Value);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout Value);
  int Margin() const { return FMargin; }
  void SetMargin(int Value);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int Value);
  // Transparent: the parent shows through the face when it is up.
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  // Clicks the button as a release of the mouse inside it would.
  void Click() override;

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void WndProc(TMessage& Message) override;

private:
  void UpdateExclusive();
  std::unique_ptr<TButtonGlyph> FGlyph;
  TButtonState FState = bsUp;
  bool FFlat = false;
  int FGroupIndex = 0;
  bool FAllowAllUp = false;
  bool FDown = false;
  bool FDragging = false;
  bool FMouseInControl = false;
  TButtonLayout FLayout = blGlyphLeft;
  int FMargin = -1;
  int FSpacing = 4;
  bool FTransparent = true;
};
