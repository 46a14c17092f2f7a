/*
 * Builds the shared look of the tool windows from small factory functions. MakeToolWindow sets up
 * the form, and MakeToolWindowFrame or MakeToolWindowBackground adds a body and a title strip,
 * which callers then fill with labels, buttons and sliders. New controls get the form as owner and
 * a separate parent for their position. Sizes are read from the form when a control is made, so
 * the client size must be set first.
 */
#include "ToolWindowFrame.h"

#include "Blend.h"
#include "DialogControls.h"
#include "SlideBar.h"
#include "TFont.h"
#include "TForm.h"
#include "TLabel.h"
#include "TPanel.h"
#include "ThemeColors.h"
#include "wAnimate.h"
#include "wBtn2.h"

// The parent font is switched off first, so that the control keeps its own. The negative height
// means character height rather than cell height. The style is left alone; callers that want bold
// set it afterwards.
void SetToolWindowFont(TControl* Control) {
  Control->SetParentFont(false);
  Control->Font()->SetName("MS Sans Serif");
  Control->Font()->SetHeight(-11);
  Control->Font()->SetColor(clWhite);
}

void MakeToolWindow(TForm* Form, int ClientWidth, int ClientHeight) {
  Form->SetBorderStyle(bsNone);
  Form->SetFormStyle(fsStayOnTop);
  Form->SetPopupMode(pmAuto);
  Form->SetClientWidth(ClientWidth);
  Form->SetClientHeight(ClientHeight);
  Form->SetColor(DialogBackColor);
}

// Title and Close are outputs, overwritten with the new labels. No click handler is attached here,
// so closing is up to the caller.
TwBlendPaint* MakeToolWindowTitle(TForm* Form, int Height, TLabel*& Title, TLabel*& Close) {
  auto* title = new TwBlendPaint(Form);
  title->Name = "wBlendPaint1";
  title->SetParent(Form);
  title->SetBounds(0, 0, Form->ClientWidth(), Height);
  title->SetAlign(alTop);
  title->SetFillType(gCenter);
  title->SetColor(DialogBackColor);
  title->SetEndColor(DialogAccentColor);
  Title = MakeToolWindowLabel(Form, title, "labCaption", 12, 8, "");
  Title->Font()->SetStyle(TFontStyles() << fsBold);
  Form->SetTitleControl(Title);
  // Placed once from the current client width: at 300 pixels the label starts at 280.
  Close = MakeToolWindowLabel(Form, title, "Label1", Form->ClientWidth() - 20, 8, "X");
  Close->Font()->SetStyle(TFontStyles() << fsBold);
  return title;
}

TLabel* MakeToolWindowLabel(TForm* Form, TWinControl* Parent, const char* Name, int Left, int Top,
                            const std::string& Caption) {
  auto* label = new TLabel(Form);
  label->Name = Name;
  label->SetParent(Parent);
  SetToolWindowFont(label);
  label->SetTransparent(true);
  label->SetLeft(Left);
  label->SetTop(Top);
  label->SetCaption(Caption);
  return label;
}

TPanel* MakeToolWindowPanel(TForm* Form, TWinControl* Parent, const char* Name, int Left, int Top, int Width,
                            int Height) {
  auto* panel = new TPanel(Form);
  panel->Name = Name;
  panel->SetParent(Parent);
  panel->SetCaption("");
  panel->SetBounds(Left, Top, Width, Height);
  panel->SetColor(DialogBackColor);
  panel->SetBevelOuter(bvNone);
  return panel;
}

// Unlike the Make functions, this one arranges a button that the caller has already created. Its
// height is fixed at 17.
void PlaceFlatButton(TwkFlatCustomBtn* Button, TWinControl* Parent, const char* Name, int Left, int Top, int Width,
                     const std::string& Caption) {
  Button->Name = Name;
  Button->SetParent(Parent);
  Button->SetBounds(Left, Top, Width, 17);
  SetToolWindowFont(Button);
  Button->Font()->SetStyle(TFontStyles() << fsBold);
  SetFlatButtonLook(Button);
  Button->SetAlignment(taLeftJustify);
  Button->SetCaption(Caption);
}

// The range is set before the value, so that the value is applied to the final range; Value should
// lie between 0 and Max.
TwSlideBar* MakeToolWindowSlider(TForm* Form, TWinControl* Parent, const char* Name, int Left, int Top, int Width,
                                 int Max, int Value) {
  auto* slider = new TwSlideBar(Form);
  slider->Name = Name;
  slider->SetParent(Parent);
  slider->SetBounds(Left, Top, Width, 24);
  slider->SetOrientation(orHorizontal);
  slider->SetColor(DialogAccentColor);
  slider->SetMin(0);
  slider->SetMax(Max);
  slider->SetValue(Value);
  return slider;
}

// Body and title strip are both children of the form, so the body gets what the strip leaves: a
// client height of 200 gives a body of 170.
TPanel* MakeToolWindowFrame(TForm* Form, int ClientWidth, int ClientHeight, const std::string& Text,
                            const char* CloseName, TwBlendPaint*& Title, TLabel*& Caption, TLabel*& Close) {
  MakeToolWindow(Form, ClientWidth, ClientHeight);
  TPanel* body = MakeToolWindowPanel(Form, Form, "Panel1", 0, 0, ClientWidth, ClientHeight);
  body->SetAlign(alClient);
  Title = MakeToolWindowTitle(Form, 30, Caption, Close);
  // Replaces the names that MakeToolWindowTitle gave both labels, so code that looks them up by
  // name must use the new ones.
  Caption->Name = "Label6";
  Close->Name = CloseName;
  Caption->SetCaption(Text);
  return body;
}

// Does not set up the form itself: the caller must have given it its client size, since panel and
// title are measured from it.
TPanel* MakeToolWindowBackground(TForm* Form, TwBlendPaint*& Title, TLabel*& Caption, TLabel*& Close) {
  TPanel* background = MakeToolWindowPanel(Form, Form, "BACKGROUND", 0, 0, Form->ClientWidth(), Form->ClientHeight());
  background->SetAlign(alClient);
  Title = MakeToolWindowTitle(Form, 30, Caption, Close);
  // Moves the strip from the form into the panel, which therefore keeps the full client height.
  // Controls placed on the panel need a top of at least 30 to clear the strip.
  Title->SetParent(background);
  return background;
}

// The font helper leaves the style alone, so the caption is not made bold here, unlike that of a
// flat button.
TwColorBtn* MakeToolWindowButton(TForm* Form, TWinControl* Parent, const char* Name, int Left, int Top, int Width,
                                 int Height, const std::string& Caption) {
  auto* button = new TwColorBtn(Form);
  button->Name = Name;
  button->SetParent(Parent);
  button->SetBounds(Left, Top, Width, Height);
  button->SetColor(DialogAccentColor);
  SetToolWindowFont(button);
  button->SetCaption(Caption);
  return button;
}
