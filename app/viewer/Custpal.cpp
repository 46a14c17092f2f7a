/*
 * Edits the custom palette and the marking of the active viewport. Values flow both ways: the
 * control handlers write into the viewport that TargetViewport returns and redraw it, while
 * ShowViewportPalette loads the controls from a given viewport. FUpdating keeps the two apart:
 * while it is set, TargetViewport returns null and the handlers do nothing. The colours travel by
 * position, so the order of the four boxes must be the same in both directions.
 */
#include "Custpal.h"

#include "Blend.h"
#include "DialogControls.h"
#include "Dicom.h"
#include "DragToolWindow.h"
#include "QVLanguage.h"
#include "RoundTopCorners.h"
#include "SlideBar.h"
#include "TFont.h"
#include "TLabel.h"
#include "TNEWDATAFORM.h"
#include "TPanel.h"
#include "TStringList.h"
#include "ThemeColors.h"
#include "ToolWindowFrame.h"
#include "wBtn2.h"
#include "wEdit.h"

#include <array>

namespace {

constexpr TkwColorMode kPaletteColors = wkmColors | wkmNames | wkmStdColors | wkmExtraColors | wkmFerrandelColor;

TwkCheckBox* MakeCheckBox(TCustomPal* Form, const char* Name, int Top, const std::string& Caption) {
  auto* box = new TwkCheckBox(Form);
  PlaceFlatButton(box, Form->BACKGROUND, Name, 16, Top, 280, Caption);
  return box;
}

// The colour groups are set before the value because the box selects the value from its list; a
// colour missing there leaves it without a selection.
TwkColorComboBox* MakeColorBox(TCustomPal* Form, const char* Name, int Top, TColor Value) {
  auto* box = new TwkColorComboBox(Form);
  box->Name = Name;
  box->SetParent(Form->BACKGROUND);
  box->SetBounds(130, Top, 170, 22);
  box->SetColor(DialogAccentColor);
  SetToolWindowFont(box);
  SetWhiteFrame(box);
  box->SetColorOptions(kPaletteColors);
  box->SetColorValue(Value);
  return box;
}

// A slider in its own panel, with its scale labels and a row of tick labels.
TwSlideBar* MakeSlider(TCustomPal* Form, TPanel* Panel, const char* Name, int Max, int Value,
                       const std::string& MaxLabel) {
  TwSlideBar* slider = MakeToolWindowSlider(Form, Panel, Name, 40, 18, 200, Max, Value);
  slider->SetStepPerTick(2);
  slider->SetTicks(false);
  MakeToolWindowLabel(Form, Panel, "", 8, 22, "0px");
  MakeToolWindowLabel(Form, Panel, "", 246, 22, MaxLabel);
  // Ten ticks, 21 pixels apart, from 46 to 46 + 9 x 21 = 235, which keeps them within the slider's
  // span of 40 to 240.
  for (int k = 0; k < 10; ++k) MakeToolWindowLabel(Form, Panel, "", 46 + k * 21, 42, "¦");
  return slider;
}

}  // namespace

TCustomPal::TCustomPal(TComponent* AOwner) : TForm(AOwner) {
  Name = "CustomPal";
  MakeToolWindow(this, 319, 361);
  OnShow = [this](TObject* Sender) { FormShow(Sender); };

  BACKGROUND = MakeToolWindowBackground(this, wBlendPaint1, Label6, Label7);
  Label6->Name = "Label6";
  Label7->Name = "Label7";

  cbCustomPal = MakeCheckBox(this, "cbCustomPal", 44, "Benutzerdefinierte Palette anwenden");
  Label72 = MakeToolWindowLabel(this, BACKGROUND, "Label72", 16, 76, "Palette Start:");
  wkColorComboBox1 = MakeColorBox(this, "wkColorComboBox1", 72, 0);
  Label53 = MakeToolWindowLabel(this, BACKGROUND, "Label53", 16, 104, "Palette Mitte:");
  // TColor keeps blue in the high byte and red in the low one: 0xCDEBFF is red 255, green 235,
  // blue 205.
  wkColorComboBox2 = MakeColorBox(this, "wkColorComboBox2", 100, 0xCDEBFF);
  Label54 = MakeToolWindowLabel(this, BACKGROUND, "Label54", 16, 132, "Palette Ende:");
  wkColorComboBox3 = MakeColorBox(this, "wkColorComboBox3", 128, clWhite);
  cbShowMark = MakeCheckBox(this, "cbShowMark", 164, "Markierung einzeichnen");
  Label55 = MakeToolWindowLabel(this, BACKGROUND, "Label55", 16, 194, "Markierung:");
  wkColorComboBox4 = MakeColorBox(this, "wkColorComboBox4", 190, clRed);

  Panel2 = MakeToolWindowPanel(this, BACKGROUND, "Panel2", 8, 216, 303, 64);
  Label56 = MakeToolWindowLabel(this, Panel2, "Label56", 8, 2, "Weite:");
  colWidth = MakeSlider(this, Panel2, "colWidth", 150, 12, "150px");
  Panel3 = MakeToolWindowPanel(this, BACKGROUND, "Panel3", 8, 284, 303, 64);
  Label57 = MakeToolWindowLabel(this, Panel3, "Label57", 8, 2, "Position:");
  colPos = MakeSlider(this, Panel3, "colPos", 230, 100, "250px");

  Label6->SetCaption(LanguageText(203, "Palette definieren"));
  cbCustomPal->SetCaption(LanguageText(254, cbCustomPal->Caption()));
  Label72->SetCaption(LanguageText(255, Label72->Caption()));
  Label53->SetCaption(LanguageText(256, Label53->Caption()));
  Label54->SetCaption(LanguageText(257, Label54->Caption()));
  cbShowMark->SetCaption(LanguageText(258, cbShowMark->Caption()));
  Label55->SetCaption(LanguageText(259, Label55->Caption()));
  Label56->SetCaption(LanguageText(260, Label56->Caption()));
  Label57->SetCaption(LanguageText(261, Label57->Caption()));
  if (NEWDATAFORM) NEWDATAFORM->SetFormAlpha(Handle(), 255);

  // One handler for both check boxes and the four colour boxes, since it copies the whole set and
  // needs no sender. The handlers are bound after the start values, so setting those leaves the
  // active viewport untouched.
  const TNotifyEvent changed = [this](TObject* Sender) { cbCustomPalClick(Sender); };
  cbCustomPal->OnClick = changed;
  cbShowMark->OnClick = changed;
  for (TwkColorComboBox* box : {wkColorComboBox1, wkColorComboBox2, wkColorComboBox3, wkColorComboBox4})
    box->OnChange = changed;
  colWidth->OnChange = [this](TObject* Sender) { colWidthChange(Sender); };
  colPos->OnChange = [this](TObject* Sender) { colPosChange(Sender); };
  Label7->OnClick = [this](TObject* Sender) { Label7Click(Sender); };
  wBlendPaint1->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    wBlendPaint1MouseDown(S, B, Sh, X, Y);
  };
  Label6->OnMouseDown = wBlendPaint1->OnMouseDown;
}

void TCustomPal::FormShow(TObject*) {
  if (FShownOnce) return;
  FShownOnce = true;
  RoundTopCorners(this);
}

// Events raised by the controls while the window is shown or hidden must not reach the viewport.
// The former flag is restored instead of cleared, so a call inside ShowViewportPalette does not
// end that method's guard early.
void TCustomPal::VisibleChanged() {
  const bool updating = FUpdating;
  FUpdating = true;
  TForm::VisibleChanged();
  FUpdating = updating;
}

// Null tells the handlers to leave everything alone: during an update, without a main form, or
// when no shown viewport is active.
TFORM_MAIN* TCustomPal::TargetViewport() const {
  if (FUpdating || !NEWDATAFORM) return nullptr;
  auto* viewport = dynamic_cast<TFORM_MAIN*>(NEWDATAFORM->GetCurrentViewport());
  return viewport && viewport->Visible() ? viewport : nullptr;
}

void TCustomPal::cbCustomPalClick(TObject*) {
  TFORM_MAIN* viewport = TargetViewport();
  if (!viewport) return;
  // The viewport's flag has the opposite sense of the box: checked stores 0, unchecked 1.
  viewport->FStandardPalette = cbCustomPal->Checked() ? 0 : 1;
  viewport->FShowMark = cbShowMark->Checked() ? 1 : 0;
  // The position in this array is the index in FCustomPalColors: 0 start, 1 middle, 2 end, 3
  // marking.
  const std::array<TwkColorComboBox*, 4> boxes{wkColorComboBox1, wkColorComboBox2, wkColorComboBox3,
                                               wkColorComboBox4};
  for (size_t k = 0; k < boxes.size(); ++k)
    // A box without a selection (the viewport's colour is not listed) would read as
    // black: the viewport keeps that colour.
    if (boxes[k]->ItemIndex() >= 0) viewport->FCustomPalColors[k] = static_cast<COLORREF>(boxes[k]->ColorValue());
  viewport->FMarkPos = colPos->Value();
  viewport->FMarkWidth = colWidth->Value();
  viewport->RedrawViewport();
}

void TCustomPal::colWidthChange(TObject*) {
  TFORM_MAIN* viewport = TargetViewport();
  if (!viewport) return;
  // Writes the width alone, so dragging this slider leaves palette and position as they are.
  viewport->FMarkWidth = colWidth->Value();
  viewport->RedrawViewport();
}

void TCustomPal::colPosChange(TObject*) {
  TFORM_MAIN* viewport = TargetViewport();
  if (!viewport) return;
  viewport->FMarkPos = colPos->Value();
  viewport->RedrawViewport();
}

void TCustomPal::ShowViewportPalette(TForm* Viewport) {
  auto* viewport = dynamic_cast<TFORM_MAIN*>(Viewport);
  if (!viewport) return;
  // Without the flag the first SetChecked could trigger cbCustomPalClick, which would copy the old
  // contents of the other controls into the active viewport. If that is the one being shown, its
  // values would be lost before they are read here.
  FUpdating = true;
  cbCustomPal->SetChecked(!viewport->FStandardPalette);
  cbShowMark->SetChecked(viewport->FShowMark != 0);
  const std::array<TwkColorComboBox*, 4> boxes{wkColorComboBox1, wkColorComboBox2, wkColorComboBox3,
                                               wkColorComboBox4};
  // Runs in the order used by cbCustomPalClick. A colour the box does not list leaves it without a
  // selection, and that handler then skips the position.
  for (size_t k = 0; k < boxes.size(); ++k) boxes[k]->SetColorValue(static_cast<TColor>(viewport->FCustomPalColors[k]));
  // A value outside the slider's range leaves it where it is.
  colPos->SetValue(viewport->FMarkPos);
  colWidth->SetValue(viewport->FMarkWidth);
  FUpdating = false;
}

void TCustomPal::Label7Click(TObject*) { Close(); }

void TCustomPal::wBlendPaint1MouseDown(TObject*, TMouseButton, TShiftState, int, int) { DragToolWindow(this); }

TForm* CreateUserPalette(TComponent* Owner) { return new TCustomPal(Owner); }
