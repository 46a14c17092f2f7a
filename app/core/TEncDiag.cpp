/*
 * Builds the password dialog in code and reports its outcome through Tag. The constructor creates
 * the controls, fills in the captions and wires the events to the methods below. The confirm
 * button and Enter in the edit derive ContentKey from the typed text before closing, while the
 * cancel button and the X label close without touching it. These handlers all leave through
 * Finish, so the outcome is to be read from Tag after the dialog has closed. The checkbox and edit
 * handlers meet in UpdatePasswordChar, which makes the mask follow the checkbox.
 */
#include "TEncDiag.h"

#include "DialogControls.h"
#include "Messages.h"
#include "PasswordKey.h"
#include "QVLanguage.h"
#include "RoundTopCorners.h"
#include "Settings.h"
#include "TFont.h"
#include "ThemeColors.h"
#include "WinApi.h"

TEncDiag::TEncDiag(TComponent* AOwner) : TForm(AOwner) {
  Name = "EncDiag";
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetPopupMode(pmAuto);
  SetClientWidth(480);
  SetClientHeight(193);
  SetColor(ThemeColorDark);
  // Preset, so that a close that does not pass through Finish still counts as cancelled.
  Tag = Cancelled;

  wBlendPaint1 = MakeToolControl<TwBlendPaint>(this, this, "wBlendPaint1", 0, 0, 480, 30);
  wBlendPaint1->SetAlign(alTop);
  wBlendPaint1->SetFillType(gCenter);
  wBlendPaint1->SetColor(ThemeColorDark);
  wBlendPaint1->SetEndColor(ThemeColorLight);
  labCaption = MakeToolLabel(this, wBlendPaint1, "labCaption", 12, 8);
  labCaption->Font()->SetStyle(TFontStyles() << fsBold);
  SetTitleControl(labCaption);
  Label1 = MakeToolLabel(this, wBlendPaint1, "Label1", 460, 8);
  Label1->SetCaption("X");
  Label1->Font()->SetStyle(TFontStyles() << fsBold);
  Label2 = MakeToolLabel(this, this, "Label2", 16, 44);
  Label3 = MakeToolLabel(this, this, "Label3", 16, 72);
  edSmoothFak = MakeToolControl<TEdit>(this, this, "edSmoothFak", 16, 94, 448, 21);
  edSmoothFak->SetColor(ThemeColorLight);
  Klartext = MakeToolControl<TwkCheckBox>(this, this, "Klartext", 16, 124, 300, 17);
  SetFlatButtonLook(Klartext);
  Klartext->Font()->SetStyle(TFontStyles() << fsBold);
  wColorBtn1 = MakeToolControl<TwColorBtn>(this, this, "wColorBtn1", 250, 155, 110, 26);
  wColorBtn1->SetColor(ThemeColorButton);
  wColorBtn1->Font()->SetStyle(TFontStyles() << fsBold);
  wColorBtn2 = MakeToolControl<TwColorBtn>(this, this, "wColorBtn2", 366, 155, 98, 26);
  wColorBtn2->SetColor(ThemeColorButton);
  wColorBtn2->Font()->SetStyle(TFontStyles() << fsBold);

  labCaption->SetCaption(LanguageText(80, "Verschlüsselte Bilder"));
  Label2->SetCaption(LanguageText(82, "Bilder können nicht mit dem aktuellen Passwort entschlüsselt werden."));
  Label3->SetCaption(LanguageText(83, "Bitte geben Sie das richtige Passwort ein:"));
  Klartext->SetCaption(LanguageText(84, "Feld im Klartext anzeigen"));
  wColorBtn1->SetCaption(LanguageText(81, "Entschlüsseln"));
  wColorBtn2->SetCaption(LanguageText(79, "Abbrechen"));

  // The unchecked box and the mask character must agree with the mapping in UpdatePasswordChar; no
  // handler is attached yet that would bring them in line.
  Klartext->SetChecked(false);
  edSmoothFak->SetPasswordChar(U'*');

  wBlendPaint1->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    labCaptionMouseDown(S, B, Sh, X, Y);
  };
  // The label covers part of the strip, so it takes over the strip's handler to let the form be
  // dragged by its caption text too. The strip's handler has to be assigned first.
  labCaption->OnMouseDown = wBlendPaint1->OnMouseDown;
  Label1->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    Label1MouseDown(S, B, Sh, X, Y);
  };
  edSmoothFak->OnChange = [this](TObject* S) { edSmoothFakChange(S); };
  edSmoothFak->OnKeyDown = [this](TObject* S, WORD& Key, TShiftState Sh) { edSmoothFakKeyDown(S, Key, Sh); };
  Klartext->OnClick = [this](TObject* S) { KlartextClick(S); };
  Klartext->OnKeyDown = [this](TObject* S, WORD& Key, TShiftState Sh) { KlartextKeyDown(S, Key, Sh); };
  wColorBtn1->OnClick = [this](TObject* S) { wColorBtn1Click(S); };
  wColorBtn2->OnClick = [this](TObject* S) { wColorBtn2Click(S); };

  RoundTopCorners(this);
}

void TEncDiag::wColorBtn1Click(TObject*) {
  // The key must be in place before Finish, since whoever sees Confirmed relies on it. The text is
  // passed on as typed, without a check for an empty field.
  ContentKey = ContentKeyOfPassword(edSmoothFak->Text());
  Finish(Confirmed);
}

void TEncDiag::edSmoothFakKeyDown(TObject* Sender, WORD& Key, TShiftState) {
  if (Key == VK_RETURN) wColorBtn1Click(Sender);
}

void TEncDiag::wColorBtn2Click(TObject*) { Finish(Cancelled); }

void TEncDiag::Label1MouseDown(TObject*, TMouseButton, TShiftState, int, int) { Finish(Cancelled); }

void TEncDiag::KlartextClick(TObject*) { UpdatePasswordChar(); }

void TEncDiag::KlartextKeyDown(TObject*, WORD&, TShiftState) { UpdatePasswordChar(); }

void TEncDiag::edSmoothFakChange(TObject*) { UpdatePasswordChar(); }

void TEncDiag::labCaptionMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
  // The form has no border and so no system title bar to drag it by. The capture is released
  // first, because the control that took the press would otherwise keep receiving the mouse input.
  ReleaseCapture();
  SendMessage(Handle(), WM_SYSCOMMAND, 0xF012, 0);
  BringToFront();
}

void TEncDiag::UpdatePasswordChar() {
  // A null character means no mask. Setting it only on a difference spares the edit a needless
  // update at each keystroke: with the box checked, the first call replaces '*', and the next ones
  // find it already equal.
  const char32_t wanted = Klartext->Checked() ? U'\0' : U'*';
  if (edSmoothFak->PasswordChar() != wanted) edSmoothFak->SetPasswordChar(wanted);
}

void TEncDiag::Finish(intptr_t Result) {
  // Tag is written before Close, so code that runs during closing already sees the result.
  Tag = Result;
  Close();
}
