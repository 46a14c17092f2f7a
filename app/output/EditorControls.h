#pragma once
// Building the controls of the two layout editors in code: the dialog's colours,
// white "MS Sans Serif" captions, flat frames.
#include "Blend.h"
#include "DialogControls.h"
#include "TFont.h"
#include "TForm.h"
#include "TGroupBox.h"
#include "TLabel.h"
#include "TPanel.h"
#include "ThemeColors.h"
#include "wAnimate.h"
#include "wBtn2.h"
#include "wEdit.h"

#include <string>

namespace EditorControls {

// Height of the editors' title panel; group tops count from the form's top.
constexpr int TitleHeight = 30;

inline TRect At(int Left, int Top, int Width, int Height) { return TRect(Left, Top, Left + Width, Top + Height); }

// A control of the given class on the parent, in the dialog's white "MS Sans Serif".
template <class Control>
Control* Make(TComponent* Owner, TWinControl* Parent, const TRect& Bounds, TColor Color) {
  auto* control = new Control(Owner);
  control->SetParent(Parent);
  control->SetBounds(Bounds.left, Bounds.top, Bounds.Width(), Bounds.Height());
  control->SetColor(Color);
  control->SetParentFont(false);
  TFont* font = control->Font();
  font->SetName("MS Sans Serif");
  font->SetHeight(-11);
  font->SetColor(clWhite);
  font->SetStyle(TFontStyles());
  return control;
}

inline TLabel* MakeLabel(TComponent* Owner, TWinControl* Parent, int Left, int Top, const std::string& Caption) {
  auto* label = Make<TLabel>(Owner, Parent, At(Left, Top, 65, 13), DialogBackColor);
  label->SetTransparent(true);
  label->SetCaption(Caption);
  return label;
}

// The groups sit on the client panel below the title.
inline TGroupBox* MakeGroup(TComponent* Owner, TWinControl* Parent, int Top, int Height, const std::string& Caption) {
  auto* group = Make<TGroupBox>(Owner, Parent, At(20, Top - TitleHeight, 200, Height), DialogBackColor);
  group->SetCaption(Caption);
  return group;
}

template <class Edit = TwkEdit>
Edit* MakeEdit(TComponent* Owner, TWinControl* Parent, int Left, int Top, int Width, const std::string& Text) {
  auto* edit = Make<Edit>(Owner, Parent, At(Left, Top, Width, 20), DialogAccentColor);
  SetWhiteFrame(edit);
  edit->SetText(Text);
  return edit;
}

template <class List>
List* MakeFramedList(TComponent* Owner, TWinControl* Parent, int Left, int Top, int Width) {
  auto* list = Make<List>(Owner, Parent, At(Left, Top, Width, 22), DialogAccentColor);
  SetWhiteFrame(list);
  return list;
}

inline TwkComboBox* MakeList(TComponent* Owner, TWinControl* Parent, int Left, int Top, int Width) {
  auto* list = MakeFramedList<TwkComboBox>(Owner, Parent, Left, Top, Width);
  list->SetStyle(csDropDownList);
  return list;
}

inline TwColorBtn* MakeButton(TComponent* Owner, TWinControl* Parent, int Left, int Top, int Width,
                              const std::string& Caption) {
  auto* button = Make<TwColorBtn>(Owner, Parent, At(Left, Top, Width, 22), DialogAccentColor);
  button->SetDefaultLook(dlBold);
  button->SetCaption(Caption);
  return button;
}

template <class Box>
Box* MakeBox(TComponent* Owner, TWinControl* Parent, int Left, int Top, int Width, const std::string& Caption) {
  auto* box = Make<Box>(Owner, Parent, At(Left, Top, Width, 20), DialogBackColor);
  SetFlatButtonLook(box);
  box->SetCaption(Caption);
  return box;
}

// The frame of the editors: a borderless, always-on-top form of 760 x 570 centred on
// the first monitor, a title panel with a centre gradient that drags the form, its
// bold title, a closing "x", the client panel below, and on it the grey page panel
// of 500 x 500 at (240, 15) that holds the editor's picture.
constexpr int PagePanelSize = 500;
struct TEditorFrame {
  TPanel* TitlePanel;
  TwNWBlendPaint* TitleGradient;
  TLabel* TitleLabel;
  TLabel* CloseLabel;
  TPanel* ClientPanel;
  TPanel* PagePanel;
};
TEditorFrame BuildEditorFrame(TForm* Form, const std::string& Title);

}  // namespace EditorControls
