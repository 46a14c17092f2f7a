/*
 * Applies the dialogs' shared flat look, with white frames, to buttons, edits and combo boxes
 * their callers have already created.
 */
#include "DialogControls.h"

#include "wBtn2.h"
#include "wEdit.h"

void SetFlatButtonLook(TwkFlatCustomBtn* Button, TColor Color) {
  Button->SetColor(Color);
  Button->SetFrameStyle(wkbtAlwaysFlatFocusFrame);
  Button->SetFrameColor(clWhite);
  Button->SetGlyphColor(clWhite);
  Button->SetGlyphBkColor(DialogAccentColor);
}

namespace {

// One body serves both overloads, as it needs only the two frame setters.
template <class Framed>
void SetWhiteFrameOf(Framed* Control) {
  Control->SetFrameStyle(wketAlwaysFlatFocusFrame);
  Control->SetFrameColor(clWhite);
}

}  // namespace

void SetWhiteFrame(TwkCustomEdit* Edit) { SetWhiteFrameOf(Edit); }

void SetWhiteFrame(TwkCustomComboBox* Box) { SetWhiteFrameOf(Box); }
