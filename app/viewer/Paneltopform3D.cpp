// The toolbar's 3D commands: the open, palette, close and on/off buttons of page 2.
#include "Paneltopform_r.h"

#include "CoreFlags.h"
#include "FormTables.h"
#include "MonitorList.h"
#include "TD3D_FORM.h"
#include "TNEWDATAFORM.h"

namespace {

TD3D_FORM* viewOf(int32_t Monitor) {
  if (Monitor < 0 || Monitor >= MaxMonitors) return nullptr;
  return dynamic_cast<TD3D_FORM*>(D3DFormTable[static_cast<size_t>(Monitor)]);
}

// The series go back to the library before the view hides, then the monitor's
// viewports return in the layout its host window keeps.
void closeView(int32_t Monitor) {
  TD3D_FORM* view = viewOf(Monitor);
  if (!view) return;
  view->FreeSeriesSlots();
  view->SetVisible(false);
  ForceLayout = true;
  TForm* host = HostFormTable[static_cast<size_t>(Monitor)];
  if (NEWDATAFORM && host) NEWDATAFORM->SetMonitorLayout(Monitor, host->Tag);
}

}  // namespace

void TNEWTOPFORM_R::Close3DView(int32_t Monitor) {
  TD3D_FORM* view = viewOf(Monitor);
  if (view && view->Visible()) closeView(Monitor);
}
