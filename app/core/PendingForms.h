#pragma once
// The forms that the process entry creates after the main window.
#include "TColorSet.h"
#include "TEncDiag.h"
#include "TForm.h"

extern TColorSet* ColorSet;
// The 3D palette list (a viewer form, made through the form table), never shown.
extern TForm* d3dPalSelection;
extern TEncDiag* EncDiag;
