/*
 * Builds a borderless progress window in code and updates it through three calls. StartFiles must
 * come first, because it sets the gauge range in which ShowProgress then places its values;
 * ShowFile only swaps the two path captions. With no system title bar, the blended bar on top
 * serves for dragging.
 */
#include "TUpdateForm_.h"

#include "DialogControls.h"
#include "QVLanguage.h"
#include "RoundTopCorners.h"
#include "SysUtils.h"
#include "TFont.h"
#include "TNEWDATAFORM.h"
#include "TScreen.h"
#include "ThemeColors.h"
#include "WinApi.h"

namespace {

// A label on its parent's background; a fixed width cuts long paths off.
TLabel* MakeLabel(TUpdateForm_* Form, TWinControl* Parent, const char* Name, int Left, int Top, int Width = 0) {
  TLabel* label = MakeBoldToolLabel(Form, Parent, Name, Left, Top);
  // Width 0 keeps the size from MakeBoldToolLabel. AutoSize goes off first so that later captions
  // leave the fixed bounds alone.
  if (Width) {
    label->SetAutoSize(false);
    label->SetBounds(Left, Top, Width, 16);
  }
  return label;
}

}  // namespace

TUpdateForm_::TUpdateForm_(TComponent* AOwner) : TForm(AOwner) {
  Name = "UpdateForm_";
  SetBorderStyle(bsNone);
  SetPopupMode(pmAuto);
  SetClientWidth(449);
  SetClientHeight(145);
  SetColor(ThemeColorDark);
  // Centring reads Width() and Height(), so it has to follow the size calls. A width of 449 on a
  // 1920 pixel screen gives a left edge of 735.
  SetLeft((Screen->Width() - Width()) / 2);
  SetTop((Screen->Height() - Height()) / 2);

  wBlendPaint1 = MakeBoldToolControl<TwBlendPaint>(this, this, "wBlendPaint1", 0, 0, 449, 24);
  wBlendPaint1->SetAlign(alTop);
  wBlendPaint1->SetFillType(gCenter);
  wBlendPaint1->SetColor(ThemeColorDark);
  wBlendPaint1->SetEndColor(ThemeColorLight);
  Label6 = MakeLabel(this, wBlendPaint1, "Label6", 12, 5);
  Label6->SetCaption("Online Update");
  SetTitleControl(Label6);
  Label7 = MakeLabel(this, wBlendPaint1, "Label7", 430, 5);
  Label7->SetCaption("X");

  Label1 = MakeLabel(this, this, "Label1", 12, 36, 425);
  gau_Update = MakeBoldToolControl<TwGauge>(this, this, "gau_Update", 12, 60, 425, 18);
  gau_Update->SetBarColor(clWhite);
  gau_Update->SetCaption("0%%");
  Label2 = MakeLabel(this, this, "Label2", 12, 94);
  Label3 = MakeLabel(this, this, "Label3", 60, 94, 377);
  Label4 = MakeLabel(this, this, "Label4", 12, 118);
  Label5 = MakeLabel(this, this, "Label5", 60, 118, 377);

  Label1->SetCaption(LanguageText(225, "Herunterladen der Dateien "));
  Label2->SetCaption(LanguageText(226, "Von:"));
  Label4->SetCaption(LanguageText(227, "Nach:"));

  wBlendPaint1->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    Label6MouseDown(S, B, Sh, X, Y);
  };
  // The caption lies on the bar, so it shares the handler; a press on the text drags the window
  // too.
  Label6->OnMouseDown = wBlendPaint1->OnMouseDown;

  if (NEWDATAFORM) NEWDATAFORM->SetFormAlpha(Handle(), 255);
  RoundTopCorners(this);
}

void TUpdateForm_::StartFiles(int32_t Files, const std::string& SizeText) {
  gau_Update->SetMin(0);
  gau_Update->SetMax(Files * 100);
  gau_Update->SetValue(0);
  gau_Update->SetCaption(IntToStr(gau_Update->Percent()) + "%%");
  // This appends to the caption set in the constructor, so a second call on the same form would
  // add a second count and size.
  Label1->SetCaption(Label1->Caption() + "(" + IntToStr(Files) + LanguageText(244) + ", " + SizeText);
}

// Value is the total over all files, not a percentage: with three files the range ends at 300, and
// 150 is half way.
void TUpdateForm_::ShowProgress(int32_t Value) {
  gau_Update->SetValue(Value);
  gau_Update->SetCaption(IntToStr(gau_Update->Percent()) + "%%");
}

void TUpdateForm_::ShowFile(const std::string& Url, const std::string& Target) {
  Label3->SetCaption(Url);
  Label5->SetCaption(Target);
}

// SendMessage returns after the window has handled the command, so the form stays at alpha 100
// until then and is opaque again afterwards. The mouse capture is released first, as it would keep
// the mouse from the move.
void TUpdateForm_::Label6MouseDown(TObject*, TMouseButton, TShiftState, int, int) {
  if (NEWDATAFORM) NEWDATAFORM->SetFormAlpha(Handle(), 100);
  ReleaseCapture();
  SendMessage(Handle(), WM_SYSCOMMAND, 0xF012, 0);
  if (NEWDATAFORM) NEWDATAFORM->SetFormAlpha(Handle(), 255);
  BringToFront();
}
