#include "Cwchange.h"

#include "Blend.h"
#include "Cwform.h"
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

constexpr int kWidth = 218;
constexpr int kHeight = 255;

template <class T>
T* MakeAccented(TChangeCWFormSave* Form, const char* Name, int Left, int Top, int Width, int Height) {
  auto* control = new T(Form);
  control->Name = Name;
  control->SetParent(Form->Panel1);
  control->SetBounds(Left, Top, Width, Height);
  control->SetColor(DialogAccentColor);
  control->SetParentFont(false);
  control->Font()->SetName("MS Sans Serif");
  control->Font()->SetHeight(-11);
  control->Font()->SetColor(clWhite);
  return control;
}

}  // namespace

TChangeCWFormSave::TChangeCWFormSave(TComponent* AOwner) : TForm(AOwner) {
  Name = "ChangeCWFormSave";
  MakeToolWindow(this, kWidth, kHeight);
  Panel1 = MakeToolWindowPanel(this, this, "Panel1", 0, 0, kWidth, kHeight);
  Panel1->SetAlign(alClient);
  wBlendPaint1 = MakeToolWindowTitle(this, 30, Label6, Label4);
  Label6->Name = "Label6";
  Label4->Name = "Label4";
  Label6->SetCaption(LanguageText(28, "Werte ändern"));

  Label1 = MakeToolWindowLabel(this, Panel1, "Label1", 12, 10, LanguageText(22, "Beschreibung:"));
  ed_CWDesc = MakeAccented<TwkEdit>(this, "ed_CWDesc", 12, 28, 194, 21);
  Label2 = MakeToolWindowLabel(this, Panel1, "Label2", 12, 58, LanguageText(23, "Window:"));
  ed_CWCenter = MakeAccented<TwkEdit>(this, "ed_CWCenter", 12, 76, 194, 21);
  Label3 = MakeToolWindowLabel(this, Panel1, "Label3", 12, 106, LanguageText(24, "Level:"));
  ed_CWLevel = MakeAccented<TwkEdit>(this, "ed_CWLevel", 12, 124, 194, 21);
  wColorBtn16 = MakeAccented<TwColorBtn>(this, "wColorBtn16", 12, 170, 90, 26);
  wColorBtn16->SetCaption(LanguageText(27, "Abbrechen"));
  wColorBtn18 = MakeAccented<TwColorBtn>(this, "wColorBtn18", 116, 170, 90, 26);
  wColorBtn18->SetCaption(LanguageText(26, "Speichern"));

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
  if (PresetEditor == this) PresetEditor = nullptr;
}

void TChangeCWFormSave::wColorBtn18Click(TObject*) {
  const std::string description = ed_CWDesc->Text();
  const int32_t width = TWindowPresetLabels::LeadingNumber(ed_CWCenter->Text());
  const int32_t centre = TWindowPresetLabels::LeadingNumber(ed_CWLevel->Text());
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
