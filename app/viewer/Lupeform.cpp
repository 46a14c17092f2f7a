/*
 * Builds the magnifier's settings window and writes the user's choices into the shared values
 * MagnifierFactor, MagnifierWidth and MagnifierHeight. The constructor creates the frame first,
 * then the choice panels inside it, and then connects the handlers. A click on a choice goes
 * through its handler to ChooseFactor or ChooseSize, which stores the value at once and recolours
 * the panels of that group. There is no confirmation step, so closing the window keeps what was
 * chosen.
 */
#include "Lupeform.h"

#include "Blend.h"
#include "DragToolWindow.h"
#include "FormTables.h"
#include "RoundTopCorners.h"
#include "TFont.h"
#include "TLabel.h"
#include "TNEWDATAFORM.h"
#include "TPanel.h"
#include "TSpeedButton.h"
#include "ThemeColors.h"
#include "ToolWindowFrame.h"
#include "ViewerFlags.h"

namespace {

constexpr int kMagnifierWidth = 222;
constexpr int kMagnifierHeight = 331;
constexpr TColor kChosen = DialogAccentColor;
constexpr TColor kNotChosen = DialogBackColor;

// A 70 x 65 panel holding a flat button of its size.
TPanel* MakeChoice(TChangeMagGlasForm* Form, const char* PanelName, const char* ButtonName, int Left, int Top,
                   const char* Caption, TSpeedButton*& Button) {
  // Form->Panel1 must already be set, because it becomes the parent of the new panel.
  TPanel* panel = MakeToolWindowPanel(Form, Form->Panel1, PanelName, Left, Top, 70, 65);
  panel->SetBevelOuter(bvRaised);
  Button = new TSpeedButton(Form);
  Button->Name = ButtonName;
  Button->SetParent(panel);
  // One pixel of the panel stays free on every side of the button: 1 + 68 + 1 is 70 and 1 + 63 + 1
  // is 65.
  Button->SetBounds(1, 1, 68, 63);
  Button->SetFlat(true);
  Button->SetParentFont(false);
  Button->Font()->SetName("MS Sans Serif");
  Button->Font()->SetHeight(-13);
  Button->Font()->SetStyle(TFontStyles() << fsBold);
  Button->Font()->SetColor(clWhite);
  Button->SetCaption(Caption);
  return panel;
}

}  // namespace

TChangeMagGlasForm::TChangeMagGlasForm(TComponent* AOwner) : TForm(AOwner) {
  Name = "ChangeMagGlasForm";
  // The frame comes first: the choices are placed in Panel1, and the handlers further down are
  // attached to wBlendPaint1, Label6 and Label3.
  Panel1 = MakeToolWindowFrame(this, kMagnifierWidth, kMagnifierHeight, "Lupe", "Label3", wBlendPaint1, Label6,
                               Label3);

  Label1 = MakeToolWindowLabel(this, Panel1, "Label1", 16, 8, "Zoom Faktor");
  PAN_2x = MakeChoice(this, "PAN_2x", "SpeedButton3", 30, 26, "2x", SpeedButton3);
  PAN_4x = MakeChoice(this, "PAN_4x", "SpeedButton5", 122, 26, "4x", SpeedButton5);
  ZoomBorderPanel = MakeToolWindowPanel(this, Panel1, "ZoomBorderPanel", 11, 100, 200, 2);
  ZoomBorderPanel->SetColor(DialogAccentColor);
  Label2 = MakeToolWindowLabel(this, Panel1, "Label2", 16, 110, "Größe");
  PAN_100 = MakeChoice(this, "PAN_100", "SpeedButton1", 30, 128, "1 0 0\n X \n1 0 0", SpeedButton1);
  PAN_150 = MakeChoice(this, "PAN_150", "SpeedButton2", 122, 128, "1 5 0\n X \n1 5 0", SpeedButton2);
  PAN_200 = MakeChoice(this, "PAN_200", "SpeedButton4", 30, 200, "2 0 0\n X \n2 0 0", SpeedButton4);
  PAN_250 = MakeChoice(this, "PAN_250", "SpeedButton6", 122, 200, "2 5 0\n X \n2 5 0", SpeedButton6);
  // As the window was designed, whatever the values are now.
  PAN_2x->SetColor(kChosen);
  // These two lines set colours and leave the shared magnifier values alone, so opening the window
  // does not change the magnifier. The values change with the first click on a choice.
  PAN_150->SetColor(kChosen);

  // The button numbers do not follow the order on screen: 3 and 5 are the factors, while 1, 2, 4
  // and 6 are the sizes from 100 to 250.
  SpeedButton3->OnClick = [this](TObject* Sender) { SpeedButton3Click(Sender); };
  SpeedButton5->OnClick = [this](TObject* Sender) { SpeedButton5Click(Sender); };
  SpeedButton1->OnClick = [this](TObject* Sender) { SpeedButton1Click(Sender); };
  SpeedButton2->OnClick = [this](TObject* Sender) { SpeedButton2Click(Sender); };
  SpeedButton4->OnClick = [this](TObject* Sender) { SpeedButton4Click(Sender); };
  SpeedButton6->OnClick = [this](TObject* Sender) { SpeedButton6Click(Sender); };
  Label3->OnClick = [this](TObject* Sender) { Label3Click(Sender); };
  const TMouseEvent drag = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    Label6MouseDown(S, B, Sh, X, Y);
  };
  wBlendPaint1->OnMouseDown = drag;
  Label6->OnMouseDown = drag;
  // The two headings and the dividing line drag the window as well, through their own handler,
  // which does the same as the one for the title.
  const TMouseEvent bodyDrag = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    w3DLabel4MouseDown(S, B, Sh, X, Y);
  };
  Label1->OnMouseDown = bodyDrag;
  Label2->OnMouseDown = bodyDrag;
  ZoomBorderPanel->OnMouseDown = bodyDrag;

  // NEWDATAFORM may be null, in which case the alpha call is left out.
  if (NEWDATAFORM) NEWDATAFORM->SetFormAlpha(Handle(), 255);
  RoundTopCorners(this);
}

TChangeMagGlasForm::~TChangeMagGlasForm() {
  // The entry is cleared only while it still points to this window, so an entry that has since
  // been given to another object survives. Without this the table would keep a dangling pointer.
  if (ControlTable[12] == this) ControlTable[12] = nullptr;
}

// Chosen has to be the panel that belongs to Factor, since the two are not checked against each
// other.
void TChangeMagGlasForm::ChooseFactor(float Factor, TPanel* Chosen) {
  MagnifierFactor = Factor;
  // Recolouring the whole group clears the previous mark without having to remember which one it
  // was.
  for (TPanel* panel : {PAN_2x, PAN_4x}) panel->SetColor(panel == Chosen ? kChosen : kNotChosen);
}

// One number sets both sides, so the magnifier is square: a Size of 150 gives 150 x 150.
void TChangeMagGlasForm::ChooseSize(int32_t Size, TPanel* Chosen) {
  MagnifierWidth = Size;
  MagnifierHeight = Size;
  for (TPanel* panel : {PAN_100, PAN_150, PAN_200, PAN_250}) panel->SetColor(panel == Chosen ? kChosen : kNotChosen);
}

void TChangeMagGlasForm::SpeedButton3Click(TObject*) { ChooseFactor(2.0f, PAN_2x); }

void TChangeMagGlasForm::SpeedButton5Click(TObject*) { ChooseFactor(4.0f, PAN_4x); }

void TChangeMagGlasForm::SpeedButton1Click(TObject*) { ChooseSize(100, PAN_100); }

void TChangeMagGlasForm::SpeedButton2Click(TObject*) { ChooseSize(150, PAN_150); }

void TChangeMagGlasForm::SpeedButton4Click(TObject*) { ChooseSize(200, PAN_200); }

void TChangeMagGlasForm::SpeedButton6Click(TObject*) { ChooseSize(250, PAN_250); }

void TChangeMagGlasForm::Label3Click(TObject*) { Close(); }

void TChangeMagGlasForm::Label6MouseDown(TObject*, TMouseButton, TShiftState, int, int) { DragToolWindow(this); }

void TChangeMagGlasForm::w3DLabel4MouseDown(TObject*, TMouseButton, TShiftState, int, int) { DragToolWindow(this); }
