// Window helpers of the main window that the forms share.
#include "TNEWDATAFORM.h"

#include "FormTables.h"
#include "IToolWindows.h"
#include "TSettingsFile.h"
#include "TWindowPresetLabels.h"
#include "WinApi.h"

bool TNEWDATAFORM::SaveWindowPresets(std::string* Error) {
  auto* window = dynamic_cast<IPresetWindow*>(ControlTable[11]);
  // No preset window in the slot counts as success: nothing is written and Error stays untouched.
  return !window || TSettingsFile().SaveWindowPresets(window->PresetLabels(), Error);
}

void TNEWDATAFORM::SetFormAlpha(HWND Window, int Alpha) {
  if (!RenderLib.Entries.SetLayeredWindowAttributes) return;
  // The layered style has to be on the window before its alpha can be set; the OR keeps its other
  // extended styles.
  SetWindowLong(Window, GWL_EXSTYLE, GetWindowLong(Window, GWL_EXSTYLE) | WS_EX_LAYERED);
  // The mask wraps rather than clamps: 300 would become 44, so FormActivate caps its last step at
  // 255.
  RenderLib.SetLayeredWindowAttributes(Window, 0, static_cast<BYTE>(Alpha & 0xFF), LWA_ALPHA);
}

int TNEWDATAFORM::GetScreenLeft(const TControl* Control) {
  int left = 0;
  // Adds each ancestor's offset up to the topmost control; a null Control gives 0.
  for (const TControl* c = Control; c; c = c->Parent()) left += c->Left();
  return left;
}

int TNEWDATAFORM::GetScreenTop(const TControl* Control) {
  int top = 0;
  for (const TControl* c = Control; c; c = c->Parent()) top += c->Top();
  return top;
}
