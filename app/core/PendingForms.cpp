#include "PendingForms.h"

TColorSet* ColorSet = nullptr;
Td3dPalSelection* d3dPalSelection = nullptr;
TEncDiag* EncDiag = nullptr;
