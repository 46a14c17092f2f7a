#pragma once
// Building the controls of the core's dialogs in code.
#include "TFont.h"
#include "TLabel.h"
#include "TWinControl.h"

#include <string>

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
