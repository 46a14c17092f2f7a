#pragma once
// Building the controls of the dialogs in code.
#include "TFont.h"
#include "TLabel.h"
#include "TWinControl.h"
#include "ThemeColors.h"

#include <string>

class TwkCustomComboBox;
class TwkCustomEdit;
class TwkFlatCustomBtn;

// The dialogs' flat check boxes and radio buttons: on Color, a white box or ring on
// the accent colour with a white mark and a white frame that always shows. The font
// stays the caller's.
void SetFlatButtonLook(TwkFlatCustomBtn* Button, TColor Color = DialogBackColor);
// The white 1-pixel rectangle that the dialogs' flat edits and combo boxes always show.
void SetWhiteFrame(TwkCustomEdit* Edit);
void SetWhiteFrame(TwkCustomComboBox* Box);

// A control of Owner named Name, placed on Parent at the given bounds.
template <class T>
T* NewDialogControl(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top, int Width,
                    int Height) {
  T* control = new T(Owner);
  control->Name = Name;
  control->SetParent(Parent);
  control->SetBounds(Left, Top, Width, Height);
  return control;
}

// The same with the tool windows' text: white "MS Sans Serif" of 11 pixels, for the
// window's dark background.
template <class T>
T* MakeToolControl(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top, int Width, int Height) {
  T* control = NewDialogControl<T>(Owner, Parent, Name, Left, Top, Width, Height);
  control->SetParentFont(false);
  control->Font()->SetName("MS Sans Serif");
  control->Font()->SetHeight(-11);
  control->Font()->SetColor(clWhite);
  return control;
}

// A tool window's label sized to its text, on its parent's background.
inline TLabel* MakeToolLabel(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top) {
  TLabel* label = MakeToolControl<TLabel>(Owner, Parent, Name, Left, Top, 12, 16);
  label->SetTransparent(true);
  return label;
}

// The same controls in bold, as every text of the update and portal windows is.
template <class T>
T* MakeBoldToolControl(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top, int Width,
                       int Height) {
  T* control = MakeToolControl<T>(Owner, Parent, Name, Left, Top, Width, Height);
  control->Font()->SetStyle(TFontStyles() << fsBold);
  return control;
}

inline TLabel* MakeBoldToolLabel(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top,
                                 const std::string& Caption = std::string()) {
  TLabel* label = MakeToolLabel(Owner, Parent, Name, Left, Top);
  label->Font()->SetStyle(TFontStyles() << fsBold);
  label->SetCaption(Caption);
  return label;
}
