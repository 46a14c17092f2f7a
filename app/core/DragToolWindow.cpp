#include "DragToolWindow.h"

#include "TForm.h"
#include "TNEWDATAFORM.h"
#include "WinApi.h"

void DragToolWindow(TForm* Form) {
  if (NEWDATAFORM) NEWDATAFORM->SetFormAlpha(Form->Handle(), 100);
  ReleaseCapture();
  SendMessage(Form->Handle(), WM_SYSCOMMAND, 0xF012, 0);
  if (NEWDATAFORM) NEWDATAFORM->SetFormAlpha(Form->Handle(), 255);
  Form->BringToFront();
}
