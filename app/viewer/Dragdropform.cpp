/*
 * Relays the window messages of a borderless picture window to NEWDATAFORM: a move counts only
 * while the form is visible, a loss of the focus counts even when it is hidden, and TForm still
 * handles every message afterwards.
 */
#include "Dragdropform.h"

#include "TImage.h"
#include "TNEWDATAFORM.h"
#include "WinApi.h"

TDragForm::TDragForm(TComponent* AOwner) : TForm(AOwner), Image1(new TImage(this)) {
  SetBorderStyle(bsNone);
  SetColor(clBlack);
  Image1->Name = "Image1";
  Image1->SetParent(this);
  Image1->SetBounds(0, 0, 207, 52);
  SetClientWidth(Image1->Width());
  SetClientHeight(Image1->Height());
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
}

TDragForm::~TDragForm() {
  // Sent from the destructor's body, while virtual calls still reach this class's WndProc and not
  // the base's.
  if (Active()) Perform(WM_KILLFOCUS, 0, 0);
}

void TDragForm::FormShow(TObject*) {
  if (NEWDATAFORM) NEWDATAFORM->SetFormAlpha(Handle(), 180);
}

void TDragForm::WndProc(TMessage& Message) {
  if (NEWDATAFORM) {
    if (Message.Msg == WM_MOVE && Visible())
      PostMessage(NEWDATAFORM->Handle(), WM_DATAFORM_SERIESDRAG, 0, Message.LParam);
    else if (Message.Msg == WM_KILLFOCUS)
      PostMessage(NEWDATAFORM->Handle(), WM_DATAFORM_SERIESDROP, 0, Message.LParam);
  }
  TForm::WndProc(Message);
}
