/*
 * Shows ten window presets and passes a clicked one to the active series through NEWDATAFORM. The
 * captions of the rows are the data itself: ShowPresets and SetPresetRow write them, PresetLabels
 * collects them again, and a click parses its numbers out of them. Each row control and "Edit"
 * button carries its preset number in Tag, which is how the shared handlers tell the rows apart.
 * An edit goes through a separate editor window owned by this one, which returns its values by
 * SetPresetRow.
 */
#include "Cwform.h"

#include "Blend.h"
#include "Cwchange.h"
#include "DragToolWindow.h"
#include "FormTables.h"
#include "QVLanguage.h"
#include "RoundTopCorners.h"
#include "SysUtils.h"
#include "TFont.h"
#include "TLabel.h"
#include "TNEWDATAFORM.h"
#include "TPanel.h"
#include "ThemeColors.h"
#include "ToolWindowFrame.h"
#include "wAnimate.h"
#include "wEdit.h"

TChangeCWFormSave* PresetEditor = nullptr;

namespace {

constexpr int kPresetWidth = 268;
constexpr int kPresetHeight = 370;
constexpr int kRowLeft = 8;
// The row ends at 8 + 209 = 217. Its "Edit" button starts 4 pixels further at 221 and is 40 wide,
// so it ends at 261, inside the window width of 268.
constexpr int kRowWidth = 209;
constexpr int kRowHeight = 22;
// Below the title strip: 62 in the window.
constexpr int kFirstRowTop = 32;
// Right edges of the numbers in a row, under "Window:" and "Level:".
constexpr int kWidthRight = 140;
constexpr int kCentreRight = 200;

// Entry 0 is a filler, so that the index equals the preset number 1 to 10 as in the control
// arrays.
const char* const kRowCaptions[11] = {"",         "Chest:",       "Abdomen:",   "Lung:",  "Brain:", "Bone:",
                                      "Head /Neck:", "Secondary:", "Empty:",     "Empty:", "Empty:"};

TPanel* MakeRow(TChangeCWForm* Form, const std::string& Name, int Top) {
  TPanel* row = MakeToolWindowPanel(Form, Form->Panel1, Name.c_str(), kRowLeft, Top, kRowWidth, kRowHeight);
  row->SetColor(DialogAccentColor);
  return row;
}

// Right is the edge the digits line up on, and the label covers the 60 pixels left of it: 140
// gives 80 to 140, 200 gives 140 to 200. The two columns therefore touch without overlapping.
// AutoSize goes off before the bounds are set, so that the label keeps this width whatever the
// number is.
TLabel* MakeNumber(TChangeCWForm* Form, TPanel* Row, const std::string& Name, int Right, const std::string& Text) {
  TLabel* label = MakeToolWindowLabel(Form, Row, Name.c_str(), Right - 60, 4, "");
  label->SetAutoSize(false);
  label->SetBounds(Right - 60, 4, 60, 14);
  label->SetAlignment(taRightJustify);
  label->SetCaption(Text);
  return label;
}

TwColorBtn* MakeEditButton(TChangeCWForm* Form, const std::string& Name, int Top, intptr_t Tag) {
  TwColorBtn* button = MakeToolWindowButton(Form, Form->Panel1, Name.c_str(), kRowLeft + kRowWidth + 4, Top, 40,
                                            kRowHeight, LanguageText(29, "Edit"));
  button->Tag = Tag;
  return button;
}

}  // namespace

TChangeCWForm::TChangeCWForm(TComponent* AOwner) : TForm(AOwner) {
  Name = "ChangeCWForm";
  Panel1 = MakeToolWindowFrame(this, kPresetWidth, kPresetHeight, LanguageText(25, "Center / Window"), "Label7",
                               wBlendPaint1, Label6, Label7);

  Label1 = MakeToolWindowLabel(this, Panel1, "Label1", 12, 14, LanguageText(22, "Beschreibung:"));
  Label2 = MakeToolWindowLabel(this, Panel1, "Label2", 112, 14, LanguageText(23, "Window:"));
  Label3 = MakeToolWindowLabel(this, Panel1, "Label3", 172, 14, LanguageText(24, "Level:"));

  // One handler serves the row panel and its three labels, because the labels lie on the panel and
  // take the clicks that hit them.
  const TNotifyEvent apply = [this](TObject* Sender) { labCW1Click(Sender); };
  const TNotifyEvent edit = [this](TObject* Sender) { wColorBtn5Click(Sender); };
  for (int n = 1; n <= 10; ++n) {
    // Rows are 22 high and 24 apart: row 1 starts at 32 and row 10 at 248, ending at 270. That
    // leaves room for the "Original Wert:" label at 274.
    const int top = kFirstRowTop + 24 * (n - 1);
    const std::string number = std::to_string(n);
    TPanel* row = MakeRow(this, "Panel" + std::to_string(n == 1 ? 22 : 22 + n), top);
    RowPanels[n] = row;
    labCW[n] = MakeToolWindowLabel(this, row, ("labCW" + number).c_str(), 4, 4, kRowCaptions[n]);
    labC[n] = MakeNumber(this, row, "labC" + number, kWidthRight, "0");
    labL[n] = MakeNumber(this, row, "labL" + number, kCentreRight, "0");
    for (TControl* control : {static_cast<TControl*>(row), static_cast<TControl*>(labCW[n]),
                              static_cast<TControl*>(labC[n]), static_cast<TControl*>(labL[n])}) {
      control->Tag = n;
      control->OnClick = apply;
    }
    EditButtons[n] = MakeEditButton(this, "wColorBtn" + std::to_string(n + 4), top, n);
    EditButtons[n]->OnClick = edit;
  }

  Label4 = MakeToolWindowLabel(this, Panel1, "Label4", 12, 274, LanguageText(21, "Original Wert:"));
  Panel33 = MakeRow(this, "Panel33", 292);
  Label103 = MakeToolWindowLabel(this, Panel33, "Label103", 4, 4, "Original:");
  labCO = MakeNumber(this, Panel33, "labCO", kWidthRight, "350");
  labLO = MakeNumber(this, Panel33, "labLO", kCentreRight, "40");
  const TNotifyEvent reset = [this](TObject* Sender) { Label103Click(Sender); };
  for (TControl* control : {static_cast<TControl*>(Panel33), static_cast<TControl*>(Label103),
                            static_cast<TControl*>(labCO), static_cast<TControl*>(labLO)})
    control->OnClick = reset;
  // Stands beside the original row for an even look. It is disabled, gets no OnClick, and its Tag
  // 0 names no preset.
  wColorBtn15 = MakeEditButton(this, "wColorBtn15", 292, 0);
  wColorBtn15->SetEnabled(false);

  Label7->OnClick = [this](TObject* Sender) { Label7Click(Sender); };
  wBlendPaint1->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    Label6MouseDown(S, B, Sh, X, Y);
  };
  Label6->OnMouseDown = wBlendPaint1->OnMouseDown;

  // Layered only from its first drag on.
  RoundTopCorners(this);
}

TChangeCWForm::~TChangeCWForm() {
  // The table entry is cleared only if it still points here, so a window that has taken the place
  // in the meantime stays registered.
  if (ControlTable[11] == this) ControlTable[11] = nullptr;
}

void TChangeCWForm::labCW1Click(TObject* Sender) {
  const auto* control = dynamic_cast<const TComponent*>(Sender);
  // A null or foreign Sender counts as row 0, which the range check turns away before the label
  // arrays are indexed.
  const intptr_t n = control ? control->Tag : 0;
  if (n < 1 || n > 10 || !NEWDATAFORM) return;
  // The numbers come from the captions at the moment of the click, so an edited row applies its
  // new values even if they could not be saved. Width goes first, then centre.
  NEWDATAFORM->ApplyWindowToSeries(TWindowPresetLabels::LeadingNumber(labC[n]->Caption()),
                                   TWindowPresetLabels::LeadingNumber(labL[n]->Caption()));
}

void TChangeCWForm::Label103Click(TObject*) {
  if (NEWDATAFORM) NEWDATAFORM->ResetWindowOfSeries();
}

void TChangeCWForm::wColorBtn5Click(TObject* Sender) {
  const auto* button = dynamic_cast<const TControl*>(Sender);
  if (!button) return;
  if (PresetEditor) {
    // Only one editor is open at a time. The pointer is cleared before the old editor is closed
    // and released, and since the editor's destructor compares PresetEditor with itself, its end
    // cannot wipe the pointer to the new one, whenever it comes.
    TChangeCWFormSave* old = PresetEditor;
    PresetEditor = nullptr;
    old->Close();
    old->Release();
  }
  PresetEditor = new TChangeCWFormSave(this);
  // The editor opens against the right edge of this window, lower for lower rows. The button's Top
  // counts from Panel1: for row 3 it is 32 + 48 = 80.
  PresetEditor->SetBounds(Left() + Width(), Top() + button->Top(), PresetEditor->Width(), PresetEditor->Height());
  PresetEditor->Show();
  const intptr_t n = button->Tag;
  if (n >= 1 && n <= 10) {
    PresetEditor->ed_CWDesc->SetText(labCW[n]->Caption());
    // The number goes through LeadingNumber and back to text, so the edit shows just the value
    // that a click on the row would apply.
    PresetEditor->ed_CWCenter->SetText(IntToStr(TWindowPresetLabels::LeadingNumber(labC[n]->Caption())));
    PresetEditor->ed_CWLevel->SetText(IntToStr(TWindowPresetLabels::LeadingNumber(labL[n]->Caption())));
  }
  // The editor's save handler uses this Tag as the row to write back to, so it must be the number
  // whose texts were filled in above.
  PresetEditor->Tag = n;
}

void TChangeCWForm::Label7Click(TObject*) { Close(); }

void TChangeCWForm::Label6MouseDown(TObject*, TMouseButton, TShiftState, int, int) { DragToolWindow(this); }

void TChangeCWForm::SetPresetRow(int32_t N, const std::string& Description, int32_t Width, int32_t Centre) {
  // Index 0 of the arrays holds no label, so a number outside 1 to 10 must not reach them.
  if (N < 1 || N > 10) return;
  labCW[N]->SetCaption(Description);
  labC[N]->SetCaption(IntToStr(Width));
  labL[N]->SetCaption(IntToStr(Centre));
}

void TChangeCWForm::ShowPresets(const TWindowPresetLabels& Presets) {
  for (int n = 1; n <= 10; ++n) {
    labCW[n]->SetCaption(Presets.labCW[n]);
    labC[n]->SetCaption(Presets.labC[n]);
    labL[n]->SetCaption(Presets.labL[n]);
  }
  Label103->SetCaption(Presets.Label103);
}

// The counterpart of ShowPresets: texts are copied as they stand, without parsing, so showing the
// result again gives the same captions. Entry 0 keeps its default.
TWindowPresetLabels TChangeCWForm::PresetLabels() const {
  TWindowPresetLabels presets;
  for (int n = 1; n <= 10; ++n) {
    presets.labCW[n] = labCW[n]->Caption();
    presets.labC[n] = labC[n]->Caption();
    presets.labL[n] = labL[n]->Caption();
  }
  presets.Label103 = Label103->Caption();
  return presets;
}

// Changes just the two numbers shown. A click on the row does not read them but goes to
// ResetWindowOfSeries.
void TChangeCWForm::ShowOriginalWindow(int32_t Width, int32_t Centre) {
  labCO->SetCaption(IntToStr(Width));
  labLO->SetCaption(IntToStr(Centre));
}
