#pragma once
// The forms that the process entry creates after the main window, as far as they exist
// yet: each is an empty hidden form until its own part of the viewer replaces it here.
#include "TColorSet.h"
#include "TEncDiag.h"
#include "TForm.h"

// The 3D palette list.
class Td3dPalSelection : public TForm {
public:
  explicit Td3dPalSelection(TComponent* AOwner) : TForm(AOwner) {}
};

extern TColorSet* ColorSet;
extern Td3dPalSelection* d3dPalSelection;
extern TEncDiag* EncDiag;
