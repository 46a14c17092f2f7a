// The toolbar's window commands: the tool windows, the editors, the report window and
// the portal viewer of its monitor, report printing and the lookup table.
#include "Paneltopform_r.h"

#include "CoreFlags.h"
#include "FormConstructors.h"
#include "FormTables.h"
#include "IReportWindow.h"
#include "MessageBox.h"
#include "MonitorList.h"
#include "QVLanguage.h"
#include "QVTrace.h"
#include "Settings.h"
#include "SysUtils.h"
#include "TD3D_FORM.h"
#include "TIniFile.h"
#include "TNEWDATAFORM.h"
#include "TSettingsFile.h"
#include "ViewerArea.h"

namespace {

// Opens, places and closes the windows behind the toolbar's buttons. MonitorOfSender turns the
// pressed button into a monitor number, which picks the monitor record for placing and the entry
// in the per-monitor form tables. Tool windows are taken from ControlTable and reused, whereas
// editors are created on each press. The report window and the portal viewer take the place of the
// viewports, so opening one first hides the other, the 3D view and the viewports, and closing it
// restores the viewports. The lookup table command flips a setting, saves it and has the images
// converted again.
constexpr size_t kReportSelectionSlot = 10;
// SpeedButton29Click recognises a missing report by comparing the window's first line with this
// text or its translation, so it has to equal the line the report window writes.
const char* const kNoReportText = "Keinen passenden Befund gefunden!";

// MonitorOfSender gives -1 for a control on no toolbar. The range is tested before the cast,
// because -1 as size_t would become a huge index.
TForm* monitorEntry(const std::array<TForm*, 10>& table, int32_t monitor) {
  return monitor >= 0 && monitor < static_cast<int32_t>(table.size()) ? table[static_cast<size_t>(monitor)] : nullptr;
}

// Where a tool window goes: beside the browser panel, where the cine window goes, or
// centred on the monitor.
enum class TPlace { ViewerArea, Cine, Centre };

// Shows a window of ControlTable on the toolbar's monitor, owned by the toolbar's viewer
// window; a window already visible is moved and brought to the front. Nothing for an
// empty slot or a control on no toolbar.
bool showToolWindow(TNEWTOPFORM_R* toolbar, TObject* sender, size_t slot, TPlace place) {
  TForm* window = ControlTable[slot];
  if (!window) return false;
  // The monitor comes from the sender, the popup parent from the toolbar passed in. For a button
  // on its own toolbar both lead to the same place.
  const TMonitorRecord* r = MonitorRecordOf(TNEWTOPFORM_R::MonitorOfSender(sender));
  if (!r) return false;
  // Set on each call, because one tool window serves the toolbars of several monitors and has to
  // follow the one that called it last.
  window->SetPopupParent(GetParentForm(toolbar));
  if (place == TPlace::Centre) {
    CenterOnMonitor(window, r);
  } else {
    // On a monitor that starts at 1920, the cine window goes to 1920 + 320 = 2240 with Menu 1 and
    // to 1920 + 50 = 1970 otherwise.
    const int32_t left = place == TPlace::Cine ? r->Left + (r->Menu == 1 ? 320 : 50) : r->Left + ViewerAreaLeft(r);
    // The window keeps its size; just its corner moves.
    window->SetBounds(left, r->Top + kToolbarHeight, window->Width(), window->Height());
  }
  if (!window->Visible())
    window->Show();
  else
    window->BringToFront();
  return true;
}

}  // namespace

// ---- tool windows ------------------------------------------------------------------------

void TNEWTOPFORM_R::SpeedButton17Click(TObject* Sender) {
  if (!showToolWindow(this, Sender, 11, TPlace::ViewerArea)) return;
  if (NEWDATAFORM) NEWDATAFORM->ShowImageWindow();
  // Raises the toolbar, not the tool window, which has been shown or raised by now.
  BringToFront();
}

void TNEWTOPFORM_R::SpeedButton11Click(TObject* Sender) {
  if (showToolWindow(this, Sender, 13, TPlace::Cine)) BringToFront();
}

void TNEWTOPFORM_R::SpeedButton46Click(TObject* Sender) { showToolWindow(this, Sender, 14, TPlace::ViewerArea); }

void TNEWTOPFORM_R::SpeedButton45Click(TObject* Sender) {
  if (showToolWindow(this, Sender, 20, TPlace::ViewerArea)) BringToFront();
}

void TNEWTOPFORM_R::BlendClick(TObject* Sender) {
  if (showToolWindow(this, Sender, 16, TPlace::Centre)) BringToFront();
}

void TNEWTOPFORM_R::SpeedButton20Click(TObject* Sender) {
  if (showToolWindow(this, Sender, 17, TPlace::Centre)) BringToFront();
}

void TNEWTOPFORM_R::SpeedButton58Click(TObject* Sender) {
  if (showToolWindow(this, Sender, 19, TPlace::ViewerArea)) BringToFront();
}

// ---- editors -----------------------------------------------------------------------------

void TNEWTOPFORM_R::SpeedButton22Click(TObject* Sender) {
  ShowEditor(CreateTableForm(TFormKind::TemplateEditor, this), Sender);
}

void TNEWTOPFORM_R::SpeedButton27Click(TObject* Sender) {
  ShowEditor(CreateTableForm(TFormKind::OverlayEditor, this), Sender);
}

// Needs a window that is not null. Without a monitor record the editor still opens, uncentred,
// whereas showToolWindow shows nothing in that case.
void TNEWTOPFORM_R::ShowEditor(TForm* Editor, TObject* Sender) {
  Editor->SetPopupParent(GetParentForm(this));
  if (const TMonitorRecord* r = MonitorRecordOf(MonitorOfSender(Sender))) CenterOnMonitor(Editor, r);
  Editor->Show();
}

// ---- viewer area -------------------------------------------------------------------------

void TNEWTOPFORM_R::HideReportWindow(int32_t Monitor) {
  TForm* report = monitorEntry(ReportFormTable, Monitor);
  if (report && report->Visible()) report->Hide();
  // Runs even when the report was hidden already or the monitor has no entry in the table.
  if (TForm* selection = ControlTable[kReportSelectionSlot]) selection->Close();
}

void TNEWTOPFORM_R::HidePortalViewer(int32_t Monitor) {
  TForm* portal = monitorEntry(PortalViewerTable, Monitor);
  if (portal && portal->Visible()) portal->Hide();
}

// Touches visible windows alone; the report window and the portal viewer are placed again when
// they are next shown. The 3D view gets an area of its own, which depends on whether it is
// reduced.
void TNEWTOPFORM_R::FitViewerArea(int32_t Monitor) {
  const TMonitorRecord* r = MonitorRecordOf(Monitor);
  if (!r) return;
  for (TForm* window : {monitorEntry(ReportFormTable, Monitor), monitorEntry(PortalViewerTable, Monitor)})
    if (window && window->Visible()) PlaceOverViewerArea(window, *r);
  if (auto* view = dynamic_cast<TD3D_FORM*>(monitorEntry(D3DFormTable, Monitor)); view && view->Visible()) {
    const TRect area = ViewerArea3D(*r, view->FReduced);
    view->Place(area.left, area.top, area.Width(), area.Height());
  }
}

void TNEWTOPFORM_R::SpeedButton28Click(TObject* Sender) {
  const int32_t m = MonitorOfSender(Sender);
  // CloseReportWindow returns false when no report was visible and nothing was changed, which
  // makes this one button a switch.
  if (!CloseReportWindow(m)) ShowReportWindow(m);
}

bool TNEWTOPFORM_R::CloseReportWindow(int32_t Monitor) {
  TForm* report = monitorEntry(ReportFormTable, Monitor);
  if (!report || !report->Visible()) return false;
  RestoreMonitorViewports(Monitor);
  HideReportWindow(Monitor);
  return true;
}

void TNEWTOPFORM_R::ShowReportWindow(int32_t Monitor) {
  TForm* report = monitorEntry(ReportFormTable, Monitor);
  const TMonitorRecord* r = MonitorRecordOf(Monitor);
  // Both are tested before anything is hidden, so a monitor that lacks either keeps what it shows.
  if (!report || !r) return;
  HidePortalViewer(Monitor);
  Close3DView(Monitor);
  HideMonitorViewports(Monitor);
  PlaceOverViewerArea(report, *r);
  report->Show();
  // The window lays itself out on showing.
  PlaceOverViewerArea(report, *r);
}

void TNEWTOPFORM_R::SpeedButton5Click(TObject* Sender) {
  const int32_t m = MonitorOfSender(Sender);
  TForm* portal = monitorEntry(PortalViewerTable, m);
  const TMonitorRecord* r = MonitorRecordOf(m);
  if (!portal || !r) return;
  if (portal->Visible()) {
    RestoreMonitorViewports(m);
    HidePortalViewer(m);
    return;
  }
  // Not CloseReportWindow, which would bring back the viewports that are about to be hidden.
  HideReportWindow(m);
  Close3DView(m);
  HideMonitorViewports(m);
  PlaceOverViewerArea(portal, *r);
  portal->Show();
}

// ---- report printing ---------------------------------------------------------------------

void TNEWTOPFORM_R::SpeedButton29Click(TObject* Sender) {
  TForm* report = monitorEntry(ReportFormTable, MonitorOfSender(Sender));
  auto* window = dynamic_cast<IReportWindow*>(report);
  // A null report casts to null, so a window that is set proves that report may be used.
  if (!window || !report->Visible()) return;
  std::string first;
  // The line is compared only if the call succeeded. A failed call and the placeholder line both
  // end in the message that replaces printing.
  if (!window->FirstReportLine(first) || first == LanguageText(262, kNoReportText)) {
    ShowReportMessage(true, LanguageText(240));
    return;
  }
  std::string file;
  // An error shows its own text and returns, so the success message below does not follow it.
  try {
    file = window->PrintReport(LanguageText(242));
  } catch (const std::exception& e) {
    ShowReportMessage(true, e.what());
    return;
  }
  // A PDF says where it went, as the image print does.
  ShowReportMessage(false, file.empty() ? LanguageText(241) : PdfSavedText(file));
}

void TNEWTOPFORM_R::ShowReportMessage(bool Error, const std::string& Text) {
  MessageBox(nullptr, Text, Error ? "xLumo - Err" : "xLumo - Info", MB_OK | (Error ? MB_ICONERROR : MB_ICONINFORMATION));
}

// ---- lookup table ------------------------------------------------------------------------

void TNEWTOPFORM_R::MainButLUT2Click(TObject*) {
  // The library's index is always the opposite of Lut.
  const int32_t index = Lut == 0 ? 0 : 1;
  // The index was taken from the old value: Lut 0 hands on index 0 and becomes 1, Lut 1 hands on
  // index 1 and becomes 0. Taking the index after this line would reverse it.
  Lut = Lut == 0 ? 1 : 0;
  if (NEWDATAFORM) NEWDATAFORM->RenderLib.P_SetLUTIndex(index);
  SaveLutSetting();
  // Comes after the new index is set, since the images on hand were converted with the former one.
  if (NEWDATAFORM) NEWDATAFORM->ReconvertAllImages();
}

// Stores the present value of Lut, so it has to be called after the flip.
void TNEWTOPFORM_R::SaveLutSetting() {
  try {
    TSettingsFile().Open()->WriteInteger("ViewerSettings", "Lut", Lut);
  } catch (const Exception& e) {
    // The toggle holds for this run; the button has no message of its own.
    QV_TRACE("Lut not saved: " << e.what());
  }
}
