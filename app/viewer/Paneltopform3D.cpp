// The toolbar's 3D commands: the open, palette, close and on/off buttons of page 2.
// Each acts on the 3D view of the toolbar's monitor and on the active viewport, whose
// series the view shows.
#include "Paneltopform_r.h"

#include "CoreFlags.h"
#include "D3dpalselectionform.h"
#include "Dicom.h"
#include "FormTables.h"
#include "MessageBox.h"
#include "MonitorList.h"
#include "QVLanguage.h"
#include "TD3D_FORM.h"
#include "TNEWDATAFORM.h"
#include "ViewerArea.h"

#include <memory>

namespace {

constexpr int32_t kPaletteWindowOffset = 450;
// The slot a viewport without a series shows; the scout slot, never a series.
constexpr int32_t kNoSeries = 199;
// SetMode before the library is given new data.
constexpr int32_t kModeNewData = 10;

// What an open button does: on the first open, and on a view that is already open. A
// palette of 0 is not set.
struct TOpenCalls {
  int32_t FirstPalette, FirstMode;
  int32_t AgainPalette, AgainMode;
};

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
  RestoreMonitorViewports(Monitor);
}

// The library holds one scene: a view of another monitor closes first.
void closeOtherViews(int32_t Monitor) {
  for (int32_t m = 0; m < MaxMonitors; ++m) {
    TD3D_FORM* view = viewOf(m);
    if (m != Monitor && view && view->Visible()) closeView(m);
  }
}

bool libraryPresent(const TD3D_FORM* View) {
  if (View->FLibraryPresent) return true;
  MessageBox(nullptr,
             "Please install the latest version of DirectX.\nRERAZ.so" +
                 LanguageText(220, " konnte nicht geladen werden. Bitte installieren Sie xLumo neu."),
             "DirectX 8.1 not found", MB_OK);
  return false;
}

// The view takes the viewer area of its monitor in place of the viewports, the report
// window and the portal viewer, reduced or not (ViewerArea3D).
void placeView(TNEWTOPFORM_R* Toolbar, int32_t Monitor, TD3D_FORM* View, bool Reduced) {
  closeOtherViews(Monitor);
  Toolbar->HideReportWindow(Monitor);
  Toolbar->HidePortalViewer(Monitor);
  HideMonitorViewports(Monitor);
  View->FReduced = Reduced;
  const TMonitorRecord* record = MonitorRecordOf(Monitor);
  const TRect area = record ? ViewerArea3D(*record, Reduced) : Bounds(0, kToolbarHeight, View->Width(), View->Height());
  View->Place(area.left, area.top, area.Width(), area.Height());
  View->Show();
  View->FormShow(View);  // once only: the render window and the library's first scene
}

// Hands the active viewport's series to the view; false when there is none to hand
// (the view stays open and empty). Mode, when not -1, is recorded as the view's mode.
bool loadSeries(TD3D_FORM* View, int32_t Mode) {
  IViewport* active = NEWDATAFORM ? NEWDATAFORM->GetCurrentViewport() : nullptr;
  const int32_t slot = active ? active->SeriesSlot() : kNoSeries;
  View->SetMode(kModeNewData);
  if (Mode >= 0) View->FMode = Mode;
  if (slot < 0 || slot >= kNoSeries) return false;
  View->SendPatientData(slot);
  View->AddSeriesSlot(slot, 0, dynamic_cast<TFORM_MAIN*>(active));
  View->ReconstructCoronal();
  View->ReconstructSagittal();
  return true;
}

void setPaletteAndMode(TD3D_FORM* View, int32_t Palette, int32_t Mode) {
  if (Palette > 0) View->SetPalette(Palette);
  View->SetMode(Mode);
}

void openCommand(TNEWTOPFORM_R* Toolbar, TObject* Sender, const TOpenCalls& Calls) {
  const int32_t monitor = TNEWTOPFORM_R::MonitorOfSender(Sender);
  TD3D_FORM* view = viewOf(monitor);
  if (!view || !libraryPresent(view)) return;
  if (!NEWDATAFORM || !NEWDATAFORM->GetCurrentViewport()) return;
  if (view->Visible()) {
    setPaletteAndMode(view, Calls.AgainPalette, Calls.AgainMode);
    return;
  }
  placeView(Toolbar, monitor, view, false);
  if (loadSeries(view, -1)) setPaletteAndMode(view, Calls.FirstPalette, Calls.FirstMode);
}

void paletteCommand(TNEWTOPFORM_R* Toolbar, TObject* Sender, int32_t Mode) {
  const int32_t monitor = TNEWTOPFORM_R::MonitorOfSender(Sender);
  TD3D_FORM* view = viewOf(monitor);
  if (!view || !libraryPresent(view)) return;
  int32_t palette = 0;
  {
    // One window per click, gone after its showing.
    std::unique_ptr<Td3dPalSelection> window(new Td3dPalSelection(Toolbar, &palette));
    const TMonitorRecord* record = MonitorRecordOf(monitor);
    const int32_t left = record ? record->Left : 0, top = record ? record->Top : 0;
    window->SetLeft(left + ViewerAreaLeft(record) + kPaletteWindowOffset);
    window->SetTop(top + kToolbarHeight);
    window->ShowModal();
  }
  if (palette == 0) return;
  if (view->Visible()) {
    setPaletteAndMode(view, palette, Mode);
    return;
  }
  placeView(Toolbar, monitor, view, true);
  if (loadSeries(view, -1)) setPaletteAndMode(view, palette, Mode);
}

void onOffCommand(TNEWTOPFORM_R* Toolbar, TObject* Sender, int32_t Mode) {
  const int32_t monitor = TNEWTOPFORM_R::MonitorOfSender(Sender);
  TD3D_FORM* view = viewOf(monitor);
  if (!view) return;
  if (view->Visible()) {
    if (view->FMode == Mode) {
      closeView(monitor);
      return;
    }
    view->SetMode(Mode);
    view->FMode = Mode;
    return;
  }
  placeView(Toolbar, monitor, view, true);
  if (loadSeries(view, Mode)) view->SetMode(Mode);
}

}  // namespace

void TNEWTOPFORM_R::Close3DView(int32_t Monitor) {
  TD3D_FORM* view = viewOf(Monitor);
  if (view && view->Visible()) closeView(Monitor);
}

void TNEWTOPFORM_R::SpeedButton18Click(TObject* Sender) { openCommand(this, Sender, {0, 1, 2, 1}); }
void TNEWTOPFORM_R::SpeedButton66Click(TObject* Sender) { openCommand(this, Sender, {0, 0, 2, 0}); }
void TNEWTOPFORM_R::SpeedButton67Click(TObject* Sender) { openCommand(this, Sender, {1, 3, 1, 3}); }
void TNEWTOPFORM_R::SpeedButton68Click(TObject* Sender) { openCommand(this, Sender, {1, 2, 1, 2}); }
void TNEWTOPFORM_R::SpeedButton69Click(TObject* Sender) { openCommand(this, Sender, {2, 3, 2, 3}); }
void TNEWTOPFORM_R::SpeedButton70Click(TObject* Sender) { openCommand(this, Sender, {4, 2, 2, 2}); }

void TNEWTOPFORM_R::SpeedButton72Click(TObject* Sender) { paletteCommand(this, Sender, 3); }
void TNEWTOPFORM_R::SpeedButton73Click(TObject* Sender) { paletteCommand(this, Sender, 2); }

void TNEWTOPFORM_R::SpeedButton71Click(TObject* Sender) { closeView(MonitorOfSender(Sender)); }

void TNEWTOPFORM_R::SpeedButton62Click(TObject* Sender) { onOffCommand(this, Sender, 0); }
void TNEWTOPFORM_R::SpeedButton63Click(TObject* Sender) { onOffCommand(this, Sender, 1); }
void TNEWTOPFORM_R::SpeedButton64Click(TObject* Sender) { onOffCommand(this, Sender, 2); }
void TNEWTOPFORM_R::SpeedButton65Click(TObject* Sender) { onOffCommand(this, Sender, 3); }
