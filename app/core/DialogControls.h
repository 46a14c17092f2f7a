#pragma once
// Building the controls of the core's dialogs in code.
#include "TWinControl.h"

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
