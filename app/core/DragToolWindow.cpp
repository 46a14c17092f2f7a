#include "DragToolWindow.h"

#include "TForm.h"
#include "TNEWDATAFORM.h"
#include "WinApi.h"

void DragToolWindow(TForm* Form) {
  const HWND handle = Form->Handle();
  if (NEWDATAFORM) NEWDATAFORM->SetFormAlpha(handle, 100);
  ReleaseCapture();
  SendMessage(handle, WM_SYSCOMMAND, 0xF012, 0);
  // The move lets events run: the window may have been freed meanwhile (a download
  // panel whose list ended), and then nothing of it is touched.
  if (!IsWindow(handle)) return;
  if (NEWDATAFORM) NEWDATAFORM->SetFormAlpha(handle, 255);
  Form->BringToFront();
}
