#pragma once
// The password dialog: asks for the content password when files of a medium cannot be
// decrypted with the current content key. Confirming turns the password into the
// content key (ContentKeyOfPassword) and puts it into ContentKey at once; the file
// unwrapping stores it in qorbo.ini once it has decrypted a file with it. The dialog
// does not check the password, and never shows or traces the key.
#include "Blend.h"
#include "TEdit.h"
#include "TForm.h"
#include "TLabel.h"
#include "wAnimate.h"
#include "wBtn2.h"

class TEncDiag : public TForm {
public:
  // Tag once the dialog is closed. Closing it any way but the confirm button and Enter
  // in the edit counts as cancelling.
  enum : intptr_t { Confirmed = 0, Cancelled = 1 };

  explicit TEncDiag(TComponent* AOwner);

  TwBlendPaint* wBlendPaint1;
  TLabel* labCaption;
  TLabel* Label1;
  TLabel* Label2;
  TLabel* Label3;
  TEdit* edSmoothFak;
  TwkCheckBox* Klartext;
  TwColorBtn* wColorBtn1;
  TwColorBtn* wColorBtn2;

  void wColorBtn1Click(TObject* Sender);
  void edSmoothFakKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void wColorBtn2Click(TObject* Sender);
  void Label1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void KlartextClick(TObject* Sender);
  void KlartextKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void edSmoothFakChange(TObject* Sender);
  void labCaptionMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

private:
  void UpdatePasswordChar();
  void Finish(intptr_t Result);
};
