#pragma once
// Types of the standard controls: alignments, bevels, button states, scroll codes,
// combo box styles, owner-draw states and the event signatures that use them.
#include "Controls.h"
#include "GdiTypes.h"
#include "SysUtils.h"

#include <functional>
#include <string>

class TCanvas;

// An operation the control cannot carry out with these values.
class EInvalidOperation : public Exception {
public:
  using Exception::Exception;
};

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };
enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

enum TScrollBarKind { sbHorizontal, sbVertical };
enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom,
                   scEndScroll };
using TScrollEvent = std::function<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };
using TOwnerDrawState = unsigned;
enum : TOwnerDrawState { odSelected = 0x1, odGrayed = 0x2, odDisabled = 0x4, odChecked = 0x8,
                         odFocused = 0x10, odDefault = 0x20, odComboBoxEdit = 0x1000 };
// Paints one item into Rect of the control's Canvas (brush and font already set for State).
using TDrawItemEvent =
    std::function<void(TObject* Control, int Index, TRect Rect, TOwnerDrawState State)>;

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// Whether the key is the accelerator of the caption: the character after a single "&",
// compared without regard to case.
bool IsAccel(char32_t Key, const std::string& Caption);
// Whether a push button clicks on a dialog key: Enter while it is the button Enter would
// press (Active), Escape while it is the Cancel button, and no Shift, Ctrl or Alt held.
bool IsButtonDialogKey(WPARAM Key, bool Active, bool Cancel);
// DrawText flags of an alignment.
UINT AlignmentFlags(TAlignment Alignment);
