/*
 * Takes a preset's three fields from the edits to the owning preset window and from there to the
 * settings store. The owner creates the editor, fills the edits and sets Tag to the row number.
 * Saving parses the two numbers, hands everything to the owner's SetPresetRow and then asks
 * NEWDATAFORM to write the presets. The global PresetEditor points at the open editor, and the
 * destructor clears it.
 */
#include "Cwchange.h"

#include "Blend.h"
#include "Cwform.h"
#include "DialogControls.h"
#include "DragToolWindow.h"
#include "MessageBox.h"
#include "QVLanguage.h"
#include "RoundTopCorners.h"
#include "TFont.h"
#include "TLabel.h"
#include "TNEWDATAFORM.h"
#include "TPanel.h"
#include "TWindowPresetLabels.h"
#include "ThemeColors.h"
#include "ToolWindowFrame.h"
#include "WinApi.h"
#include "wAnimate.h"
#include "wEdit.h"

#include <string>

namespace {

constexpr int kChangeWidth = 218;
constexpr int kChangeHeight = 255;

TwkEdit* MakeEdit(TChangeCWFormSave* Form, const char* Name, int Top) {
  auto* edit = new TwkEdit(Form);
  edit->Name = Name;
  edit->SetParent(Form->Panel1);
  edit->SetBounds(12, Top, 194, 21);
  edit->SetColor(DialogAccentColor);
  SetToolWindowFont(edit);
  SetWhiteFrame(edit);
  return edit;
}

}  // namespace

TChangeCWFormSave::TChangeCWFormSave(TComponent* AOwner) : TForm(AOwner) {
  Name = "ChangeCWFormSave";
  Panel1 = MakeToolWindowFrame(this, kChangeWidth, kChangeHeight, LanguageText(28, "Werte ändern"), "Label4",
                               wBlendPaint1, Label6, Label4);

  Label1 = MakeToolWindowLabel(this, Panel1, "Label1", 12, 10, LanguageText(22, "Beschreibung:"));
  ed_CWDesc = MakeEdit(this, "ed_CWDesc", 28);
  Label2 = MakeToolWindowLabel(this, Panel1, "Label2", 12, 58, LanguageText(23, "Window:"));
  ed_CWCenter = MakeEdit(this, "ed_CWCenter", 76);
  Label3 = MakeToolWindowLabel(this, Panel1, "Label3", 12, 106, LanguageText(24, "Level:"));
  ed_CWLevel = MakeEdit(this, "ed_CWLevel", 124);
  wColorBtn16 = MakeToolWindowButton(this, Panel1, "wColorBtn16", 12, 170, 90, 26, LanguageText(27, "Abbrechen"));
  wColorBtn18 = MakeToolWindowButton(this, Panel1, "wColorBtn18", 116, 170, 90, 26, LanguageText(26, "Speichern"));

  wColorBtn18->OnClick = [this](TObject* Sender) { wColorBtn18Click(Sender); };
  wColorBtn16->OnClick = [this](TObject* Sender) { wColorBtn16Click(Sender); };
  Label4->OnClick = wColorBtn16->OnClick;
  wBlendPaint1->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    Label6MouseDown(S, B, Sh, X, Y);
  };
  Label6->OnMouseDown = wBlendPaint1->OnMouseDown;

  if (NEWDATAFORM) NEWDATAFORM->SetFormAlpha(Handle(), 255);
  RoundTopCorners(this);
}

TChangeCWFormSave::~TChangeCWFormSave() {
  // The preset window may already have put a newer editor here, so the pointer is cleared only
  // when it still names this one.
  if (PresetEditor == this) PresetEditor = nullptr;
}

void TChangeCWFormSave::wColorBtn18Click(TObject*) {
  const std::string description = ed_CWDesc->Text();
  // The two edits are read crosswise to their names: ed_CWCenter gives the width and ed_CWLevel
  // the centre. SetPresetRow takes them in the order width, centre.
  const int32_t width = TWindowPresetLabels::LeadingNumber(ed_CWCenter->Text());
  const int32_t centre = TWindowPresetLabels::LeadingNumber(ed_CWLevel->Text());
  // The row is updated before the save runs. With another kind of owner the cast gives null and no
  // row changes, and SetPresetRow ignores a Tag outside 1 to 10.
  if (auto* presets = dynamic_cast<TChangeCWForm*>(Owner()))
    presets->SetPresetRow(static_cast<int32_t>(Tag), description, width, centre);
  std::string error;
  if (NEWDATAFORM && !NEWDATAFORM->SaveWindowPresets(&error)) {
    MessageBox(Handle(), error, "xLumo - Err", MB_OK | MB_ICONERROR);
    return;
  }
  Close();
}

void TChangeCWFormSave::wColorBtn16Click(TObject*) { Close(); }

void TChangeCWFormSave::Label6MouseDown(TObject*, TMouseButton, TShiftState, int, int) { DragToolWindow(this); }
