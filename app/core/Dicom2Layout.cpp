// The monitors of the start-up: records not in use are removed, and each monitor in
// use gets its host window with toolbar, browser panel and four viewports.
#include "CoreFlags.h"
#include "Dicom2.h"
#include "FormConstructors.h"
#include "FormTables.h"
#include "HostLayout.h"
#include "IToolbar.h"
#include "IViewport.h"
#include "MonitorList.h"
#include "Settings.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"
#include "TScreen.h"

namespace {

void processMessages() { Application->ProcessMessages(); }

}  // namespace

void TStartScreen::RemoveUnusedMonitors() {
  // Without any screen known, every record stays as it is.
  const std::vector<TRect> screens = ScreenAreas();
  int32_t position = 1;
  while (position <= MonitorsInUse()) {
    TMonitorRecord* record = MonitorList[static_cast<size_t>(position)].get();
    // A monitor unplugged since the setup would show the viewer where nobody sees it;
    // one larger than its screen today is fitted to it.
    if (record && record->Used && (screens.empty() || FitRecordToScreens(*record, screens))) {
      ++position;
      continue;
    }
    const int32_t last = MonitorsInUse();
    for (int32_t later = position; later < last; ++later) {
      auto& entry = MonitorList[static_cast<size_t>(later)];
      entry = std::move(MonitorList[static_cast<size_t>(later) + 1]);
      if (entry) entry->MonitorID -= 1;
    }
    MonitorList[static_cast<size_t>(last)].reset();
    MonitorCount = last - 1;
  }
}

void TStartScreen::CreateLayout() {
  int32_t pw = PanelWidth, th = TopBarHeight;
  TNEWDATAFORM::ScaleToDpi(this, pw);
  TNEWDATAFORM::ScaleToDpi(this, th);

  for (int32_t m = 0; m < MonitorsInUse(); ++m) {
    const TMonitorRecord* r = MonitorList[static_cast<size_t>(m) + 1].get();
    if (!r || !r->Used) continue;
    const size_t at = static_cast<size_t>(m);
    const bool left = r->Menu == 1;
    TFormArgs args;
    args.Monitor = r->MonitorID;

    auto* host = new TForm(nullptr);
    HostFormTable[at] = host;
    host->SetColor(clBlack);
    host->SetBorderStyle(bsNone);
    host->SetCaption("xLumo");
    host->SetBounds(r->Left, r->Top, r->Width, r->Height);
    host->KeyPreview = true;
    host->Tag = -1;
    host->OnKeyDown = [](TObject* Sender, WORD& Key, TShiftState Shift) {
      if (NEWDATAFORM) NEWDATAFORM->HostFormKeyDown(Sender, Key, Shift);
    };
    // The keys follow the window however it became active.
    host->OnActivate = [](TObject* Sender) {
      if (NEWDATAFORM) NEWDATAFORM->HostFormActivate(Sender);
    };
    // The window manager's close of a monitor's window (Alt+F4, a taskbar's "Close")
    // closes the program, as the toolbar's X does; the shut-down closes it itself.
    host->OnClose = [](TObject*, TCloseAction& Action) {
      if (AbortFlag) return;
      Action = caNone;
      PostDataformClose();
    };

    TForm* toolbar = CreateTableForm(TFormKind::Toolbar, host, args);
    ControlTable[at] = toolbar;
    toolbar->SetParent(host);
    toolbar->SetVisible(true);
    toolbar->SetBoundsRect(ToolbarPlace(*r, pw, th));
    processMessages();

    TForm* panel =
        CreateTableForm(left ? TFormKind::BrowserPanelLeft : TFormKind::BrowserPanelRight, host, args);
    PanelFormTable[at] = panel;
    panel->SetParent(host);
    panel->SetVisible(true);
    panel->SetBoundsRect(PanelPlace(*r, pw));
    processMessages();

    if (!left && NEWDATAFORM) NEWDATAFORM->SetLeft(host->Left());

    args.Placement = {left ? pw : 0, th, (r->Width - pw) / 2, (r->Height - th) / 2};
    for (size_t k = 0; k < 4; ++k) {
      TForm* viewport = CreateTableForm(TFormKind::Viewport, host, args);
      ViewportTable[at * 4 + k] = viewport;
      viewport->SetParent(host);
      viewport->SetVisible(false);
      viewport->KeyPreview = true;
      processMessages();
    }
  }

  // The settings cap the start layout only from above.
  const int32_t layout = VPstart >= 0 && VPstart <= 3 ? VPstart : 3;
  for (int32_t m = 0; m < MonitorsInUse(); ++m) {
    const TMonitorRecord* r = MonitorList[static_cast<size_t>(m) + 1].get();
    const size_t at = static_cast<size_t>(m);
    TForm* host = HostFormTable[at];
    if (!r || !r->Used || !host) continue;
    if (NEWDATAFORM) NEWDATAFORM->SetMonitorLayout(m, layout);

    host->KeyPreview = true;
    host->SetBounds(host->Left(), host->Top(), 0, 0);
    host->SetVisible(true);
    host->SetBounds(r->Left, r->Top, r->Width, r->Height);

    if (auto* toolbar = dynamic_cast<IToolbar*>(ControlTable[at])) toolbar->ShowMenuPage(1);
    processMessages();

    for (size_t k = 0; k < 4; ++k) {
      auto* viewport = dynamic_cast<IViewport*>(ViewportTable[at * 4 + k]);
      if (!viewport) continue;
      viewport->SetSeriesSlot(199);
      viewport->UpdateScrollBar();
      viewport->RedrawViewport();
      processMessages();
    }

    TFormArgs args;
    args.Monitor = r->MonitorID;
    const std::pair<std::array<TForm*, 10>*, TFormKind> hidden[] = {
        {&ReportFormTable, TFormKind::ReportWindow},
        {&PortalViewerTable, TFormKind::PortalViewer},
        {&D3DFormTable, TFormKind::View3D}};
    for (const auto& [table, kind] : hidden) {
      TForm* form = CreateTableForm(kind, host, args);
      (*table)[at] = form;
      form->SetVisible(false);
      form->SetParent(host);
    }
  }
  if (NEWDATAFORM) NEWDATAFORM->HostsBuilt();
}
