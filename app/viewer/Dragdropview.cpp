/*
 * Relays the moves and the first focus loss of a borderless picture window to NEWDATAFORM, posted
 * rather than sent so that the window procedure does not wait for the handler; a hidden form
 * relays nothing.
 */
#include "Dragdropview.h"

#include "TImage.h"
#include "TNEWDATAFORM.h"
#include "WinApi.h"

TDragDropViewport::TDragDropViewport(TComponent* AOwner) : TForm(AOwner), Image1(new TImage(this)) {
  SetBorderStyle(bsNone);
  SetColor(clBlack);
  Image1->Name = "Image1";
  Image1->SetParent(this);
  Image1->SetBounds(0, 0, 100, 100);
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
}

void TDragDropViewport::FormShow(TObject*) {
  if (NEWDATAFORM) NEWDATAFORM->SetFormAlpha(Handle(), 180);
}

void TDragDropViewport::WndProc(TMessage& Message) {
  if (NEWDATAFORM && Visible() && !Dropped) {
    if (Message.Msg == WM_MOVE) {
      PostMessage(NEWDATAFORM->Handle(), WM_DATAFORM_IMAGEDRAG, 0, Message.LParam);
    } else if (Message.Msg == WM_KILLFOCUS) {
      PostMessage(NEWDATAFORM->Handle(), WM_DATAFORM_IMAGEDROP, 0, Message.LParam);
      // Closes the outer test for moves too, so no drag position follows the drop.
      Dropped = true;
    }
  }
  TForm::WndProc(Message);
}
