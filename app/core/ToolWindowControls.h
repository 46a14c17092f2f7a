#pragma once
// The controls of the core's tool windows: white "MS Sans Serif" text of 11 pixels on
// the window's dark background.
#include "TFont.h"
#include "TLabel.h"
#include "TWinControl.h"

template <class T>
T* MakeToolControl(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top, int Width,
                   int Height) {
  T* control = new T(Owner);
  control->Name = Name;
  control->SetParent(Parent);
  control->SetBounds(Left, Top, Width, Height);
  control->SetParentFont(false);
  control->Font()->SetName("MS Sans Serif");
  control->Font()->SetHeight(-11);
  control->Font()->SetColor(clWhite);
  return control;
}

// A label sized to its text, on its parent's background.
inline TLabel* MakeToolLabel(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top) {
  TLabel* label = MakeToolControl<TLabel>(Owner, Parent, Name, Left, Top, 12, 16);
  label->SetTransparent(true);
  return label;
}
