/*
 * Defines three global form pointers, which start out null.
 */
#include "PendingForms.h"

TColorSet* ColorSet = nullptr;
TForm* d3dPalSelection = nullptr;
TEncDiag* EncDiag = nullptr;
