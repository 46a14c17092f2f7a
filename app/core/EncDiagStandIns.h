#pragma once
// Plain stand-ins for the flat check box, radio button and colour box of the core's
// dialogs, until the owner-painted controls offer them: the properties and events the
// dialogs use, and a simple look.
#include "TComboBox.h"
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

// A radio button. Setting Checked to a new value repaints; a newly checked button
// unchecks the other radio buttons of its parent and fires OnClick. A click checks it.
class TwkRadioButton : public TCustomControl {
public:
  explicit TwkRadioButton(TComponent* AOwner);

  bool Checked() const { return FChecked; }
  void SetChecked(bool Value);
  TColor GlyphBkColor() const { return FGlyphBkColor; }
  void SetGlyphBkColor(TColor Value);

protected:
  void Paint() override;
  void Click() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
  bool FChecked = false;
  TColor FGlyphBkColor = clWindow;
};

// A colour box: a swatch and a name per entry. Setting ColorValue selects the first
// entry of that colour and fires OnChange; a colour that is not listed leaves no
// selection, and ColorValue then reads 0. A pick of the user that changes the colour
// fires OnChange.
class TwkColorComboBox : public TComboBox {
public:
  explicit TwkColorComboBox(TComponent* AOwner);

  TColor ColorValue() const { return ItemIndex() < 0 ? 0 : FValue; }
  void SetColorValue(TColor Value);

protected:
  void Select() override;
  void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;

private:
  TColor FValue = 0;
};

}  // namespace standin
