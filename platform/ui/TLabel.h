#pragma once
// A label: a caption drawn on its parent, sized to its text unless AutoSize is off.
#include "StdCtrlTypes.h"
#include "TGraphicControl.h"

class TWinControl;

class TLabel : public TGraphicControl {
public:
  explicit TLabel(TComponent* AOwner);

  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  // A right-justified label keeps its right edge when it sizes itself.
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  // Not transparent: the label fills its bounds with Color first.
  bool Transparent() const { return !(ControlStyle & csOpaque); }
  void SetTransparent(bool Value);
  // "&x" underlines x; the key x moves the focus to FocusControl.
  bool ShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool Value);
  TWinControl* FocusControl = nullptr;

protected:
  void Paint() override;
  void WndProc(TMessage& Message) override;
  void TextChanged() override;
  // Draws (or with DT_CALCRECT measures) the caption in the label's font.
  virtual void DoDrawText(TRect& Rect, UINT Flags);
  void AdjustBounds();
  // Whether AdjustBounds measures the caption wrapped at word breaks.
  virtual bool WrapsWhenSized() const { return FWordWrap; }

private:
  bool FAutoSize = true;
  TAlignment FAlignment = taLeftJustify;
  TTextLayout FLayout = tlTop;
  bool FWordWrap = false;
  bool FShowAccelChar = true;
};
