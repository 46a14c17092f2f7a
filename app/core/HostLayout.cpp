/*
 * Works out where a host window and its strips stand and how a saved monitor record fits the
 * current screens. ScreenAreas turns the desktop's monitors into usable areas; FitRecordToScreens
 * and ShowRecordOnScreens start from SavedArea, choose a screen with NearestArea and write the
 * result through SetShownArea. Since that keeps the saved area, a record can be fitted again after
 * the screens change.
 */
#include "HostLayout.h"

#include "TNEWDATAFORM.h"
#include "TScreen.h"

#include <algorithm>

namespace {

// Both sides are tested for being positive, because two negative sides would multiply to a
// positive area.
int64_t overlap(const TRect& a, const TRect& b) {
  const int64_t w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const int64_t h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

// The gap between the two spans, 0 where they meet or overlap.
int64_t gap(LONG StartA, LONG EndA, LONG StartB, LONG EndB) {
  return std::max<int64_t>({0, int64_t(StartB) - EndA, int64_t(StartA) - EndB});
}

// Start of a span of Length moved into [Low, High), as far as it fits.
LONG moveInto(LONG Start, LONG Length, LONG Low, LONG High) { return std::max(Low, std::min(Start, High - Length)); }

// Area as far as it fits the screen, moved onto it.
TRect fittedOnto(const TRect& Area, const TRect& Screen) {
  return MovedInto(Bounds(Area.left, Area.top, std::min(Area.Width(), Screen.Width()),
                          std::min(Area.Height(), Screen.Height())),
                   Screen);
}

}  // namespace

int NearestArea(const TRect& Window, const std::vector<TRect>& Areas) {
  int best = -1;
  int64_t most = 0;
  for (size_t i = 0; i < Areas.size(); ++i)
    if (const int64_t shared = overlap(Window, Areas[i]); shared > most) {
      most = shared;
      best = static_cast<int>(i);
    }
  if (best >= 0) return best;
  int64_t nearest = 0;
  for (size_t i = 0; i < Areas.size(); ++i) {
    const TRect& a = Areas[i];
    const int64_t dx = gap(Window.left, Window.right, a.left, a.right);
    const int64_t dy = gap(Window.top, Window.bottom, a.top, a.bottom);
    if (best < 0 || dx * dx + dy * dy < nearest) {
      nearest = dx * dx + dy * dy;
      best = static_cast<int>(i);
    }
  }
  return best;
}

// The lower bound wins over the upper one: a window 300 wide in an area from 0 to 200 gets
// min(left, -100), then max(0, ...), and starts at 0.
TRect MovedInto(const TRect& Window, const TRect& Area) {
  return Bounds(moveInto(Window.left, Window.Width(), Area.left, Area.right),
                moveInto(Window.top, Window.Height(), Area.top, Area.bottom), Window.Width(), Window.Height());
}

TSize LeastHost() {
  int32_t pw = PanelWidth, th = TopBarHeight;
  TNEWDATAFORM::ScaleToDpi(nullptr, pw);
  TNEWDATAFORM::ScaleToDpi(nullptr, th);
  return TSize(MinHostWidth(pw), MinHostHeight(pw, th));
}

// Menu 1 has the panel on the left: with Width 1920 and PW 267 the toolbar then spans 267 to 1920,
// otherwise 0 to 1653.
TRect ToolbarPlace(const TMonitorRecord& Record, int32_t PW, int32_t TH) {
  return Bounds(Record.Menu == 1 ? PW : 0, 0, Record.Width - PW, TH);
}

TRect PanelPlace(const TMonitorRecord& Record, int32_t PW) {
  return Bounds(Record.Menu == 1 ? 1 : Record.Width - PW, 2, PW - 1, Record.Height);
}

bool FitToScreens(TRect& Area, const std::vector<TRect>& Screens, int32_t MinWidth, int32_t MinHeight) {
  const int at = NearestArea(Area, Screens);
  if (at < 0 || overlap(Area, Screens[static_cast<size_t>(at)]) == 0) return false;
  const TRect& s = Screens[static_cast<size_t>(at)];
  TRect part(std::max(Area.left, s.left), std::max(Area.top, s.top), std::min(Area.right, s.right),
             std::min(Area.bottom, s.bottom));
  // A host from 1800 to 2600 on a screen from 0 to 1920 keeps only 120 pixels; with a MinWidth of
  // 534 it moves to 1120 at its full width of 800. The screen's own size caps the minimum.
  if (part.Width() < std::min<LONG>(MinWidth, s.Width()) || part.Height() < std::min<LONG>(MinHeight, s.Height()))
    part = fittedOnto(Area, s);
  Area = part;
  return true;
}

TRect SavedArea(const TMonitorRecord& Record) {
  return Record.Saved.IsEmpty() ? Bounds(Record.Left, Record.Top, Record.Width, Record.Height) : Record.Saved;
}

void SetShownArea(TMonitorRecord& Record, const TRect& Area) {
  // Has to come before the fields change: while Saved is empty, SavedArea reads the original area
  // from them; later calls get back the one already kept.
  Record.Saved = SavedArea(Record);
  Record.Left = Area.left;
  Record.Top = Area.top;
  Record.Width = Area.Width();
  Record.Height = Area.Height();
  Record.Right = Area.right;
  Record.Bottom = Area.bottom;
}

TRect HostArea(const TRect& Whole, const TRect& Workarea, int32_t MinWidth, int32_t MinHeight) {
  if (Workarea.IsEmpty()) return Whole;
  // On a screen from 0 to 600 with a work area from 100 to 600, a MinWidth of 534 gives width 534,
  // and the move starts the host at 66.
  const LONG width = std::max<LONG>(Workarea.Width(), std::min<LONG>(MinWidth, Whole.Width()));
  const LONG height = std::max<LONG>(Workarea.Height(), std::min<LONG>(MinHeight, Whole.Height()));
  return MovedInto(Bounds(Workarea.left, Workarea.top, width, height), Whole);
}

std::vector<TRect> ScreenAreas() {
  const TSize least = LeastHost();
  std::vector<TRect> screens;
  for (int i = 0; i < Screen->MonitorCount(); ++i) {
    const TMonitor monitor = Screen->Monitors(i);
    screens.push_back(HostArea(monitor.BoundsRect, monitor.WorkareaRect, least.cx, least.cy));
  }
  return screens;
}

bool FitRecordToScreens(TMonitorRecord& Record, const std::vector<TRect>& Screens) {
  const TSize least = LeastHost();
  TRect area = SavedArea(Record);
  if (!FitToScreens(area, Screens, least.cx, least.cy)) return false;
  SetShownArea(Record, area);
  return true;
}

bool ShowRecordOnScreens(TMonitorRecord& Record, const std::vector<TRect>& Screens) {
  if (FitRecordToScreens(Record, Screens)) return true;
  const TRect saved = SavedArea(Record);
  const int at = NearestArea(saved, Screens);
  if (at < 0) return false;
  SetShownArea(Record, fittedOnto(saved, Screens[static_cast<size_t>(at)]));
  return true;
}
