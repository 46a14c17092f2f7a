// Viewport coordination of the main window: the active viewport, the layouts of
// the monitors, the image grids and their indicators on the browser panels, the
// end of drags, linked repaints, the help page and the sizes scaled to the screen.
#include "CoreFlags.h"
#include "Dicom2.h"
#include "Folders.h"
#include "FormTables.h"
#include "Guarded.h"
#include "HostLayout.h"
#include "IPrintPage.h"
#include "IToolbar.h"
#include "MessageBox.h"
#include "MonitorList.h"
#include "SysUtils.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"
#include "TScreen.h"
#include "TTimer.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

TForm* formOf(ILoadViewport* viewport) { return dynamic_cast<TForm*>(viewport); }

bool isVisible(ILoadViewport* viewport) {
  const TForm* form = formOf(viewport);
  return form && form->Visible();
}

IViewport* monitorViewport(int32_t monitor, int32_t k) {
  return dynamic_cast<IViewport*>(ViewportTable[static_cast<size_t>(monitor * 4 + k)]);
}

// The viewport's place monitor * 4 + k in ViewportTable, or -1.
int32_t monitorPlace(const IViewport* viewport) {
  if (!viewport) return -1;
  for (int32_t at = 0; at < MonitorsInUse() * 4; ++at)
    if (monitorViewport(at / 4, at % 4) == viewport) return at;
  return -1;
}

// The viewport is on the screen: it and every window it lies in are shown.
bool showing(ILoadViewport* viewport) {
  const TForm* form = formOf(viewport);
  return form && form->Showing();
}

// The monitor whose host window the object is, or -1.
int32_t hostMonitor(const TObject* object) {
  for (int32_t m = 0; object && m < MonitorsInUse(); ++m)
    if (HostFormTable[static_cast<size_t>(m)] == object) return m;
  return -1;
}

// Shows exactly the indicator of the index among the named controls of the panel.
void showIndicator(const TForm* panel, const char* const* names, size_t count, size_t index) {
  for (size_t i = 0; i < count; ++i) {
    auto* control = dynamic_cast<TControl*>(panel->FindComponent(names[i]));
    if (!control) continue;
    control->SetVisible(i == index);
    if (i == index) control->BringToFront();
  }
}

const char* const kLayoutIndicators[] = {"BUTTON_1_sel", "BUTTON_1X1_sel", "BUTTON_1X1U_sel", "BUTTON_2X2_sel"};
const char* const kGridIndicators[] = {"SpeedButton9",  "SpeedButton10", "SpeedButton11", "SpeedButton12",
                                       "SpeedButton13", "SpeedButton14", "SpeedButton15", "SpeedButton16"};
constexpr int32_t kIndicatorGrids[] = {1, 2, 3, 5, 6, 7, 8, 9};

}  // namespace

// A study waits to come to the front: the running load gives way.
bool TNEWDATAFORM::AbortRequested() const { return AbortFlag || !FFrontWaiting.empty(); }

bool TNEWDATAFORM::ViewportExists(ILoadViewport* Viewport) {
  const std::vector<ILoadViewport*> viewports = Viewports();
  return std::find(viewports.begin(), viewports.end(), Viewport) != viewports.end();
}

std::vector<IViewport*> TNEWDATAFORM::PrintPageViewports() const {
  auto* page = dynamic_cast<IPrintPage*>(ControlTable[17]);
  return page ? page->PageViewports() : std::vector<IViewport*>();
}

std::vector<ILoadViewport*> TNEWDATAFORM::Viewports() {
  std::vector<ILoadViewport*> viewports;
  for (int32_t m = 0; m < MonitorsInUse(); ++m)
    for (int32_t k = 0; k < 4; ++k)
      if (IViewport* viewport = monitorViewport(m, k)) viewports.push_back(viewport);
  for (size_t entry : {21, 22})
    if (auto* viewport = dynamic_cast<IViewport*>(ControlTable[entry])) viewports.push_back(viewport);
  for (IViewport* viewport : PrintPageViewports()) viewports.push_back(viewport);
  return viewports;
}

IViewport* TNEWDATAFORM::GetCurrentViewport() {
  if (!ViewportTable[0]) return nullptr;
  for (int32_t m = 0; m < MonitorsInUse(); ++m)
    for (int32_t k = 0; k < 4; ++k) {
      IViewport* viewport = monitorViewport(m, k);
      if (viewport && viewport->IsActive()) return viewport;
    }
  for (size_t entry : {21, 22}) {
    auto* viewport = dynamic_cast<IViewport*>(ControlTable[entry]);
    if (viewport && viewport->IsActive()) return viewport;
  }
  const std::vector<IViewport*> page = PrintPageViewports();
  for (auto it = page.rbegin(); it != page.rend(); ++it)
    if ((*it)->IsActive()) return *it;
  return nullptr;
}

void TNEWDATAFORM::SelectViewport(ILoadViewport* Viewport) {
  MakeViewportActive(dynamic_cast<IViewport*>(Viewport), true);
}

void TNEWDATAFORM::MakeViewportActive(IViewport* Selected, bool Keys) {
  if (!Selected) return;
  if (const int32_t at = monitorPlace(Selected); at >= 0 && isVisible(Selected)) {
    FLastSelectedOfMonitor[static_cast<size_t>(at / 4)] = at;
    FLastSelectedShown = at;
  }
  ShowImageGridButtons(Selected->ImageGrid());
  if (ControlTable[19] && ControlTable[19]->Visible()) ShowViewportPalette(formOf(Selected));
  const int32_t slot = Selected->SeriesSlot();
  ClearActiveImages(slot);
  for (ILoadViewport* other : Viewports()) {
    auto* viewport = dynamic_cast<IViewport*>(other);
    if (!viewport || viewport == Selected) continue;
    viewport->SetActive(false);
    viewport->DrawPanelFrames();
  }
  if (isVisible(Selected)) {
    if (Keys) Selected->FocusKeyList();
    Selected->SetActive(true);
    if (const TSeriesRecord* series = Store.SeriesRecords(slot)) HighlightBrowserItem(series->BrowserKey);
  }
  Loader.RedrawScoutViewports();
}

IViewport* TNEWDATAFORM::KeysViewportOf(int32_t Monitor) {
  if (Monitor < 0 || Monitor >= static_cast<int32_t>(FLastSelectedOfMonitor.size())) return nullptr;
  IViewport* current = GetCurrentViewport();
  const int32_t at = monitorPlace(current);
  if (at >= 0 && at / 4 == Monitor && showing(current)) return current;
  const int32_t last = FLastSelectedOfMonitor[static_cast<size_t>(Monitor)];
  IViewport* viewport = last >= 0 ? monitorViewport(last / 4, last % 4) : nullptr;
  return showing(viewport) ? viewport : nullptr;
}

void TNEWDATAFORM::HostFormActivate(TObject* Sender) {
  // Selecting lets events run: when the window system activated another monitor's
  // window meanwhile, that window's viewport is selected again after this one.
  for (int32_t round = 0; round < MaxMonitors && !AbortFlag; ++round) {
    const int32_t monitor = hostMonitor(Sender);
    if (monitor < 0) return;
    IViewport* viewport = KeysViewportOf(monitor);
    if (viewport && viewport == GetCurrentViewport())
      viewport->FocusKeyList();
    else if (viewport)
      SelectShownImage(viewport);
    TForm* active = Screen->ActiveForm();
    if (active == Sender) return;
    Sender = active;
  }
}

void TNEWDATAFORM::ReturnToShownViewport(const TForm* Opener) {
  if (AbortFlag) return;
  // A window opened from a monitor's toolbar hands the keys back to that monitor's
  // window: a viewport of another monitor selected here would take them away.
  const int32_t monitor = hostMonitor(Opener);
  IViewport* viewport = KeysViewportOf(monitor);
  const bool keys = viewport || monitor < 0;
  if (!viewport) viewport = GetCurrentViewport();
  if (!showing(viewport))
    viewport = FLastSelectedShown >= 0 ? monitorViewport(FLastSelectedShown / 4, FLastSelectedShown % 4) : nullptr;
  if (showing(viewport)) {
    SelectShownImage(viewport, keys);
    return;
  }
  // Nothing shows: no scout line may stand for an image nobody sees.
  Store.ScoutRefSlot = Store.ScoutRefImage = -1;
  Loader.RedrawScoutViewports();
}

void TNEWDATAFORM::SelectShownImage(IViewport* Viewport, bool Keys) {
  if (!Viewport) return;
  const int32_t slot = Viewport->SeriesSlot();
  const TSeriesRecord* series = Store.SeriesRecords(slot);
  int32_t shown = -1;
  if (series && Store.IsSeriesSlotUsed(slot)) {
    for (int32_t i = 1; i <= series->ImageCount && i < kStoreImages && shown < 0; ++i) {
      const TImageRecord* record = Store.ImageRecords(slot, i);
      if (record && record->Active && Viewport->PanelOfImage(i) > 0) shown = i;
    }
    const int32_t first = Viewport->ScrollPosition() * Viewport->GridColumns() + 1;
    if (shown < 0 && first >= 1 && first <= series->ImageCount && Store.IsImageSlotUsed(slot, first)) shown = first;
    if (shown > 0) {
      for (int32_t i = 1; i <= series->ImageCount && i < kStoreImages; ++i)
        if (TImageRecord* record = Store.ImageRecords(slot, i)) record->Active = i == shown ? 1 : 0;
      Store.ScoutRefSlot = slot;
      Store.ScoutRefImage = shown;
    }
  }
  // A viewport without an image to show leaves no scout reference; SelectViewport
  // redraws the scout viewports.
  if (shown < 0) Store.ScoutRefSlot = Store.ScoutRefImage = -1;
  MakeViewportActive(Viewport, Keys);
  Viewport->DrawPanelFrames();
}

void TNEWDATAFORM::ClearActiveImages(int32_t KeptSlot) {
  // Images lie at 1 .. ImageCount of a used slot, so only those are looked at.
  for (int32_t s = 0; s < kStoreSlots; ++s) {
    const TSeriesRecord* series = s == KeptSlot ? nullptr : Store.SeriesRecords(s);
    if (!series || !Store.IsSeriesSlotUsed(s)) continue;
    for (int32_t i = 1; i <= series->ImageCount && i < kStoreImages; ++i)
      if (TImageRecord* record = Store.ImageRecords(s, i)) record->Active = 0;
  }
}

void TNEWDATAFORM::ClearViewportSelection() {
  ClearActiveImages(-1);
  for (ILoadViewport* other : Viewports()) {
    auto* viewport = dynamic_cast<IViewport*>(other);
    if (!viewport) continue;
    viewport->SetActive(false);
    viewport->DrawPanelFrames();
  }
}

void TNEWDATAFORM::SetImageGrid(int32_t Code) {
  IViewport* viewport = GetCurrentViewport();
  if (!viewport || !isVisible(viewport)) return;
  viewport->ArrangeImagePanels(Code);
  Application->ProcessMessages();
  viewport->UpdateScrollBar();
  viewport->RedrawViewport();
  viewport->FocusKeyList();
  ShowImageGridButtons(Code);
}

void TNEWDATAFORM::SetViewportImageGrid(TForm* Viewport, int32_t Code) {
  auto* viewport = dynamic_cast<IViewport*>(Viewport);
  if (!viewport || !Viewport->Visible()) return;
  viewport->ArrangeImagePanels(Code);
  Application->ProcessMessages();
  viewport->UpdateScrollBar();
  viewport->RedrawViewport();
  viewport->FocusKeyList();
}

void TNEWDATAFORM::SetAllImageGrids(int32_t Code) {
  for (int32_t m = 0; m < MonitorsInUse(); ++m)
    for (int32_t k = 0; k < 4; ++k) {
      IViewport* viewport = monitorViewport(m, k);
      if (!viewport || !isVisible(viewport)) break;
      viewport->ArrangeImagePanels(Code);
      Application->ProcessMessages();
    }
}

void TNEWDATAFORM::ShowLayoutButtons(int32_t Monitor, int32_t Code) {
  if (Monitor < 0 || Monitor >= MaxMonitors) return;
  const TForm* panel = PanelFormTable[static_cast<size_t>(Monitor)];
  if (panel && Code >= 0 && Code <= 3)
    showIndicator(panel, kLayoutIndicators, std::size(kLayoutIndicators), static_cast<size_t>(Code));
  Application->ProcessMessages();
}

void TNEWDATAFORM::ShowImageGridButtons(int32_t Code) {
  for (size_t i = 0; i < std::size(kIndicatorGrids); ++i) {
    if (kIndicatorGrids[i] != Code) continue;
    for (int32_t m = 0; m < MonitorsInUse(); ++m)
      if (const TForm* panel = PanelFormTable[static_cast<size_t>(m)])
        showIndicator(panel, kGridIndicators, std::size(kGridIndicators), i);
  }
  Application->ProcessMessages();
}

void TNEWDATAFORM::SetMonitorLayout(int32_t Monitor, int32_t Code) {
  // Another code would store a layout that no placement belongs to.
  if ((Code < 0 || Code > 3) && Code != 100) return;
  if (Monitor < 0 || Monitor >= MonitorsInUse()) return;
  const TMonitorRecord* r = MonitorList[static_cast<size_t>(Monitor) + 1].get();
  TForm* host = HostFormTable[static_cast<size_t>(Monitor)];
  if (!r || !host) return;

  int32_t pw = PanelWidth, th = TopBarHeight;
  ScaleToDpi(host, pw);
  ScaleToDpi(host, th);
  if (host->Tag == Code && !ForceLayout) return;
  if (MaximisedView) pw = th = 0;
  ForceLayout = false;
  if (Code != 100) host->Tag = Code;
  ShowLayoutButtons(Monitor, Code);

  std::array<IViewport*, 4> viewports{};
  for (int32_t k = 0; k < 4; ++k) viewports[static_cast<size_t>(k)] = monitorViewport(Monitor, k);
  int32_t lead = -1;
  if (IViewport* active = GetCurrentViewport())
    for (int32_t k = 0; k < 4; ++k)
      if (viewports[static_cast<size_t>(k)] == active) lead = k;
  for (int32_t k = 0; lead < 0 && k < 4; ++k)
    if (isVisible(viewports[static_cast<size_t>(k)])) lead = k;

  const int32_t x0 = r->Menu == 1 ? pw : 0;
  const int32_t freeWidth = r->Width - pw, freeHeight = r->Height - th;
  std::array<int32_t, 4> order{};  // viewport of each placement
  std::vector<std::array<int32_t, 4>> places;
  switch (Code) {
    case 0: {
      int32_t shown = lead;
      for (int32_t k = 0; shown < 0 && k < 4; ++k)
        if (viewports[static_cast<size_t>(k)] && viewports[static_cast<size_t>(k)]->SeriesSlot() != 199) shown = k;
      order[0] = shown < 0 ? 0 : shown;
      places.push_back({x0, th, freeWidth, freeHeight});
      break;
    }
    case 1:
    case 2: {
      const int32_t first = lead == 0 || lead == 1 ? 0 : 2;
      order[0] = first;
      order[1] = first + 1;
      if (Code == 1) {
        const int32_t w = freeWidth / 2;
        places.push_back({x0, th, w, freeHeight});
        places.push_back({x0 + w, th, w, freeHeight});
      } else {
        const int32_t h = freeHeight / 2;
        places.push_back({x0, th, freeWidth, h});
        places.push_back({x0, th + h, freeWidth, h});
      }
      break;
    }
    case 3: {
      const int32_t w = freeWidth / 2, h = freeHeight / 2;
      order = {0, 1, 2, 3};
      places = {{x0, th, w, h}, {x0 + w, th, w, h}, {x0, th + h, w, h}, {x0 + w, th + h, w, h}};
      break;
    }
    default: {
      const int32_t s = freeWidth / 8;
      const int32_t x1 = r->Width - (r->Menu != 1 ? pw : 0);
      order = {0, 1, 2, 3};
      places = {{x1 - 2 * s, r->Height - 2 * s, s, s},
                {x1 - s, r->Height - 2 * s, s, s},
                {x1 - 2 * s, r->Height - s, s, s},
                {x1 - s, r->Height - s, s, s}};
      break;
    }
  }

  std::array<bool, 4> placed{};
  for (size_t p = 0; p < places.size(); ++p) placed[static_cast<size_t>(order[p])] = true;
  for (size_t k = 0; k < 4; ++k)
    if (TForm* form = placed[k] ? nullptr : formOf(viewports[k])) form->SetVisible(false);

  std::vector<TColor> colours;
  std::vector<IViewport*> shown;
  for (size_t p = 0; p < places.size(); ++p) {
    IViewport* viewport = viewports[static_cast<size_t>(order[p])];
    TForm* form = formOf(viewport);
    if (!form) continue;
    // The first show of a viewport makes it 1 x 1; the one after it takes the placement.
    viewport->SetPlacement(places[p]);
    colours.push_back(viewport->ImageBackColor());
    viewport->SetImageBackColor(clBlack);
    form->SetVisible(true);
    viewport->FormShow(form);
    viewport->SetFullRedraw(true);
    viewport->RedrawViewport();
    shown.push_back(viewport);
  }
  if (colours.empty()) return;
  const TColor back = colours.size() == 4 ? colours.front() : colours.back();
  for (IViewport* viewport : shown) viewport->SetImageBackColor(back);
}

void TNEWDATAFORM::FitHostsToScreens() {
  // The hosts are laid out once they are made; the start screen meanwhile stays on the
  // screen.
  if (FHostsState != THostsState::Built) {
    if (StartScreen && StartScreen->Visible()) StartScreen->CentreOnScreen();
    return;
  }
  FitHosts();
  // The window manager may move a host after the fit: checked once the changes settle.
  FHostChecks = 0;
  FHostsInPlace = 0;
  FHostsInsist = 0;
  FHostsFoundAt.clear();
  if (!FHostsCheck) {
    FHostsCheck = new TTimer(this);
    FHostsCheck->SetInterval(500);
    FHostsCheck->OnTimer = [this](TObject*) { CheckHostsFit(); };
  }
  FHostsCheck->SetEnabled(false);
  FHostsCheck->SetEnabled(true);
}

void TNEWDATAFORM::HostsBuilt() {
  // Also without a change: the window manager may have placed a host where the desktop
  // keeps its panel.
  FHostsState = THostsState::Built;
  FitHostsToScreens();
}

void TNEWDATAFORM::CheckHostsFit() {
  if (FFittingHosts) return;
  std::vector<TRect> at;
  const bool inPlace = HostsWhereFitted(at);
  FHostsInPlace = inPlace ? FHostsInPlace + 1 : 0;
  // A window manager that puts the hosts back where it had them, time after time, keeps
  // them there (a desktop's panel, say): its place stands.
  FHostsInsist = !inPlace && at == FHostsFoundAt ? FHostsInsist + 1 : 0;
  FHostsFoundAt = at;
  // Done once the hosts have stood in place for 2 s, at the latest after 30 s.
  if (AbortFlag || FHostsInPlace >= 4 || FHostsInsist >= 2 || ++FHostChecks > 60) {
    FHostsCheck->SetEnabled(false);
    return;
  }
  if (!inPlace) FitHosts();
}

bool TNEWDATAFORM::HostsWhereFitted(std::vector<TRect>& At) const {
  const std::vector<TRect> screens = ScreenAreas();
  bool inPlace = true;
  for (int32_t m = 0; m < MonitorsInUse(); ++m) {
    const TMonitorRecord* r = MonitorRecordOf(m);
    const TForm* host = HostFormTable[static_cast<size_t>(m)];
    if (!r || !r->Used || !host) continue;
    At.push_back(host->BoundsRect());
    TMonitorRecord fitted = *r;
    if (ShowRecordOnScreens(fitted, screens) && At.back() != Bounds(fitted.Left, fitted.Top, fitted.Width, fitted.Height))
      inPlace = false;
  }
  return inPlace;
}

void TNEWDATAFORM::FitHosts() {
  // Laying out lets events run: a change meanwhile is laid out after this one.
  if (FFittingHosts) {
    FFitHostsAgain = true;
    return;
  }
  TFlagFor fitting(FFittingHosts, true);
  do {
    FFitHostsAgain = false;
    FitHostsOnce();
  } while (FFitHostsAgain && !AbortFlag);
}

void TNEWDATAFORM::FitHostsOnce() {
  const std::vector<TRect> screens = ScreenAreas();
  if (screens.empty()) return;
  std::vector<THostMove> moves;
  for (int32_t m = 0; m < MonitorsInUse(); ++m) {
    TMonitorRecord* r = MonitorRecordOf(m);
    TForm* host = HostFormTable[static_cast<size_t>(m)];
    if (!r || !r->Used || !host) continue;
    // The record's area is where the program put the host last.
    const TRect placed = Bounds(r->Left, r->Top, r->Width, r->Height);
    if (!ShowRecordOnScreens(*r, screens)) continue;
    moves.push_back({m, host, host->BoundsRect(), placed, Bounds(r->Left, r->Top, r->Width, r->Height)});
  }

  int32_t pw = PanelWidth, th = TopBarHeight;
  ScaleToDpi(this, pw);
  ScaleToDpi(this, th);
  for (const THostMove& move : moves) {
    const TMonitorRecord* r = MonitorRecordOf(move.Monitor);
    const size_t at = static_cast<size_t>(move.Monitor);
    if (AbortFlag || !r || HostFormTable[at] != move.Host) continue;
    move.Host->SetBoundsRect(move.After);
    if (TForm* toolbar = ControlTable[at]) toolbar->SetBoundsRect(ToolbarPlace(*r, pw, th));
    if (TForm* panel = PanelFormTable[at]) panel->SetBoundsRect(PanelPlace(*r, pw));
    if (r->Menu != 1) SetLeft(move.Host->Left());
    // The viewports take a new size when they hold the viewer area; a view in their
    // place gives it back to them in that size.
    bool shown = false;
    for (int32_t k = 0; k < 4; ++k) shown = shown || isVisible(monitorViewport(move.Monitor, k));
    const bool resized = move.After.Width() != move.Before.Width() || move.After.Height() != move.Before.Height();
    if (shown && resized && move.Host->Tag >= 0) {
      ForceLayout = true;
      SetMonitorLayout(move.Monitor, move.Host->Tag);
    }
    if (auto* toolbar = dynamic_cast<IToolbar*>(ControlTable[at])) toolbar->FitToHost();
  }
  if (!AbortFlag) KeepWindowsInHosts(moves);
}

void TNEWDATAFORM::KeepWindowsInHosts(const std::vector<THostMove>& Moves) {
  std::vector<TRect> before;
  for (const THostMove& move : Moves) before.push_back(move.Before);
  // A window goes with the host that owns it, else with the one it lay on, by what the
  // fit moved that host: a move of the window manager or the user moves no window.
  const auto keptPlace = [&](const TRect& Window, const TForm* Owner) {
    const auto owner =
        std::find_if(Moves.begin(), Moves.end(), [Owner](const THostMove& move) { return Owner && move.Host == Owner; });
    const int nearest = NearestArea(Window, before);
    if (owner == Moves.end() && nearest < 0) return Window;
    const THostMove& move = owner != Moves.end() ? *owner : Moves[static_cast<size_t>(nearest)];
    const TRect shifted = Bounds(Window.left + move.After.left - move.Placed.left,
                                 Window.top + move.After.top - move.Placed.top, Window.Width(), Window.Height());
    return MovedInto(shifted, move.After);
  };
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TForm* form = Screen->Forms(i);
    if (!form || form == this || form->Parent() || !form->Visible() || form->Width() <= 0 || form->Height() <= 0 ||
        std::find(HostFormTable.begin(), HostFormTable.end(), form) != HostFormTable.end())
      continue;
    const TRect window = form->BoundsRect();
    const TRect moved = keptPlace(window, form->PopupParent());
    if (moved != window) form->SetBoundsRect(moved);
  }
  // A message box off the screens would keep every click of the program from it.
  for (const TOpenMessageBox& box : OpenMessageBoxes()) {
    const TRect moved = keptPlace(box.BoundsRect, box.Owner);
    if (moved != box.BoundsRect) MoveMessageBox(box.Id, moved.left, moved.top);
  }
}

void TNEWDATAFORM::Switch3DViewsOff() {
  for (int32_t m = 0; m < MonitorsInUse(); ++m) {
    const TForm* view = D3DFormTable[static_cast<size_t>(m)];
    if (!view || !view->Visible()) continue;
    if (auto* toolbar = dynamic_cast<IToolbar*>(ControlTable[static_cast<size_t>(m)])) toolbar->Close3DView(m);
  }
}

TNEWDATAFORM::TReportWindowsAside::TReportWindowsAside() {
  for (int32_t m = 0; m < MonitorsInUse(); ++m)
    if (auto* toolbar = dynamic_cast<IToolbar*>(ControlTable[static_cast<size_t>(m)]))
      if (toolbar->CloseReportWindow(m)) FMonitors.push_back(m);
}

TNEWDATAFORM::TReportWindowsAside::~TReportWindowsAside() {
  for (int32_t m : FMonitors) {
    if (AbortFlag) return;
    if (auto* toolbar = dynamic_cast<IToolbar*>(ControlTable[static_cast<size_t>(m)]))
      guarded([&] { toolbar->ShowReportWindow(m); });
  }
}

void TNEWDATAFORM::PropagateMouseMove(IViewport* Source) {
  for (int32_t m = 0; m < MonitorsInUse(); ++m)
    for (int32_t k = 0; k < 4; ++k) {
      IViewport* viewport = monitorViewport(m, k);
      if (!viewport || viewport == Source || !isVisible(viewport) || !viewport->AnyDragRunning()) continue;
      viewport->PAN_TEMP_1_MouseMove(this, 0, -333, -333);
    }
}

void TNEWDATAFORM::RepaintLinkedViewports() {
  for (ILoadViewport* other : Viewports()) {
    auto* viewport = dynamic_cast<IViewport*>(other);
    const TSeriesRecord* series = viewport ? Store.SeriesRecords(viewport->SeriesSlot()) : nullptr;
    if (!series || !series->Linked || !isVisible(viewport)) continue;
    viewport->SetFullRedraw(true);
    viewport->RedrawViewport();
  }
}

int TNEWDATAFORM::ShowHelp() {
  const std::string folder = GetExeFolder();
  return HelpOpener.Open(folder + "xLumo.html", folder);
}

void TNEWDATAFORM::GridPosition(int32_t Columns, int32_t Index, int32_t& Column, int32_t& Row) {
  const int32_t c = Columns < 1 ? 1 : Columns;
  Column = Index - c * (Index / c);
  if (Column == 0) Column = c;
  Row = Index / c + (Index % c != 0 ? 1 : 0);
}

void TNEWDATAFORM::ScaleToDpi(TForm*, int32_t& Value) {
  const int ppi = Screen->PixelsPerInch();
  if (ppi != 96 && ppi != 0) Value = static_cast<int32_t>(Value * (static_cast<float>(ppi) / 96.0f));
}
