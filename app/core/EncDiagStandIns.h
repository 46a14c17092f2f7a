#pragma once
// A plain stand-in for the flat check box of the password dialog, until the
// owner-painted controls offer it: the properties and events the dialog uses, and a
// simple look.
#include "TCustomControl.h"

namespace standin {

// A check box. Setting Checked to a new value fires OnClick; a click or the space bar
// toggles it.
class TwkCheckBox : public TCustomControl {
public:
  explicit TwkCheckBox(TComponent* AOwner);

  bool Checked() const { return FChecked; }
  void SetChecked(bool Value);
  TColor GlyphBkColor() const { return FGlyphBkColor; }
  void SetGlyphBkColor(TColor Value);

protected:
  void Paint() override;
  void Click() override;
  void KeyPress(char32_t& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
  bool FChecked = false;
  TColor FGlyphBkColor = clWindow;
};

}  // namespace standin
