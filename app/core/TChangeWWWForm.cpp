/*
 * Builds a borderless window of 483 by 197 pixels in its constructor and ties each control's event
 * to a method of the form. Showing it runs LoadSettings, the save button runs SaveSettings and
 * then closes, and the cancel button and the X close at once. Both steps have empty bodies, so the
 * window reads and writes no setting.
 */
#include "TChangeWWWForm.h"

#include "DialogControls.h"
#include "DragToolWindow.h"
#include "RoundTopCorners.h"
#include "TNEWDATAFORM.h"
#include "ThemeColors.h"

namespace {

constexpr int kWindowWidth = 483;
constexpr int kWindowHeight = 197;

// The top is 197 - 36 = 161, so a button of height 24 ends 12 pixels above the lower edge.
TwColorBtn* MakeButton(TChangeWWWForm* Form, const char* Name, int Left, const char* Caption) {
  TwColorBtn* button = MakeBoldToolControl<TwColorBtn>(Form, Form, Name, Left, kWindowHeight - 36, 100, 24);
  button->SetColor(ThemeColorButton);
  button->SetCaption(Caption);
  return button;
}

}  // namespace

TChangeWWWForm::TChangeWWWForm(TComponent* AOwner) : TForm(AOwner) {
  Name = "ChangeWWWForm";
  SetBorderStyle(bsNone);
  SetPopupMode(pmAuto);
  SetClientWidth(kWindowWidth);
  SetClientHeight(kWindowHeight);
  SetColor(ThemeColorDark);

  wBlendPaint1 = MakeBoldToolControl<TwBlendPaint>(this, this, "wBlendPaint1", 0, 0, kWindowWidth, 24);
  wBlendPaint1->SetAlign(alTop);
  wBlendPaint1->SetFillType(gHorz);
  wBlendPaint1->SetColor(ThemeColorDark);
  wBlendPaint1->SetEndColor(ThemeColorLight);
  Label7 = MakeBoldToolLabel(this, wBlendPaint1, "Label7", 12, 5, "Webportal Einstellungen");
  SetTitleControl(Label7);
  Label8 = MakeBoldToolLabel(this, wBlendPaint1, "Label8", kWindowWidth - 18, 5, "X");
  // Counted back from the right edge, the buttons start at 259 and 371, which leaves 12 pixels
  // between them and 12 beside the last.
  wColorBtn1 = MakeButton(this, "wColorBtn1", kWindowWidth - 224, "Abbrechen");
  wColorBtn4 = MakeButton(this, "wColorBtn4", kWindowWidth - 112, "Speichern");

  wBlendPaint1->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    Label7MouseDown(S, B, Sh, X, Y);
  };
  // The title lies on the strip and gets its own mouse events, so it shares the handler.
  Label7->OnMouseDown = wBlendPaint1->OnMouseDown;
  Label8->OnClick = [this](TObject* S) { Label8Click(S); };
  wColorBtn1->OnClick = [this](TObject* S) { wColorBtn1Click(S); };
  wColorBtn4->OnClick = [this](TObject* S) { wColorBtn4Click(S); };
  OnShow = [this](TObject* S) { FormShow(S); };

  if (NEWDATAFORM) NEWDATAFORM->SetFormAlpha(Handle(), 255);
  RoundTopCorners(this);
}

void TChangeWWWForm::FormShow(TObject*) { LoadSettings(); }

void TChangeWWWForm::wColorBtn4Click(TObject*) {
  SaveSettings();
  Close();
}

void TChangeWWWForm::wColorBtn1Click(TObject*) { Close(); }

void TChangeWWWForm::Label8Click(TObject*) { Close(); }

void TChangeWWWForm::Label7MouseDown(TObject*, TMouseButton, TShiftState, int, int) { DragToolWindow(this); }
