#include "PendingForms.h"

TStartScreen* StartScreen = nullptr;
TColorSet* ColorSet = nullptr;
Td3dPalSelection* d3dPalSelection = nullptr;
TEncDiag* EncDiag = nullptr;
