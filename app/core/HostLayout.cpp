#include "HostLayout.h"

#include "TNEWDATAFORM.h"
#include "TScreen.h"

#include <algorithm>

namespace {

int64_t overlap(const TRect& a, const TRect& b) {
  const int64_t w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const int64_t h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

// Start and length of a span of Length moved into [Low, High), as long as it fits.
void moveInto(LONG& Start, LONG Length, LONG Low, LONG High) {
  Start = std::max(Low, std::min(Start, High - Length));
}

}  // namespace

TRect ToolbarPlace(const TMonitorRecord& Record, int32_t PW, int32_t TH) {
  return Bounds(Record.Menu == 1 ? PW : 0, 0, Record.Width - PW, TH);
}

TRect PanelPlace(const TMonitorRecord& Record, int32_t PW) {
  return Bounds(Record.Menu == 1 ? 1 : Record.Width - PW, 2, PW - 1, Record.Height);
}

bool FitToScreens(TRect& Area, const std::vector<TRect>& Screens, int32_t MinWidth, int32_t MinHeight) {
  const TRect* best = nullptr;
  int64_t most = 0;
  for (const TRect& screen : Screens)
    if (const int64_t shared = overlap(Area, screen); shared > most) {
      most = shared;
      best = &screen;
    }
  if (!best) return false;
  const TRect& s = *best;
  TRect part(std::max(Area.left, s.left), std::max(Area.top, s.top), std::min(Area.right, s.right),
             std::min(Area.bottom, s.bottom));
  if (part.Width() < std::min<LONG>(MinWidth, s.Width()) || part.Height() < std::min<LONG>(MinHeight, s.Height())) {
    const LONG width = std::min(Area.Width(), s.Width()), height = std::min(Area.Height(), s.Height());
    LONG left = Area.left, top = Area.top;
    moveInto(left, width, s.left, s.right);
    moveInto(top, height, s.top, s.bottom);
    part = Bounds(left, top, width, height);
  }
  Area = part;
  return true;
}

TRect SavedArea(const TMonitorRecord& Record) {
  return Record.Saved.IsEmpty() ? Bounds(Record.Left, Record.Top, Record.Width, Record.Height) : Record.Saved;
}

void SetShownArea(TMonitorRecord& Record, const TRect& Area) {
  Record.Saved = SavedArea(Record);
  Record.Left = Area.left;
  Record.Top = Area.top;
  Record.Width = Area.Width();
  Record.Height = Area.Height();
  Record.Right = Area.right;
  Record.Bottom = Area.bottom;
}

std::vector<TRect> ScreenAreas() {
  std::vector<TRect> screens;
  for (int i = 0; i < Screen->MonitorCount(); ++i) screens.push_back(Screen->Monitors(i).BoundsRect);
  return screens;
}

bool FitRecordToScreens(TMonitorRecord& Record, const std::vector<TRect>& Screens) {
  int32_t pw = PanelWidth, th = TopBarHeight;
  TNEWDATAFORM::ScaleToDpi(nullptr, pw);
  TNEWDATAFORM::ScaleToDpi(nullptr, th);
  TRect area = SavedArea(Record);
  if (!FitToScreens(area, Screens, MinHostWidth(pw), MinHostHeight(pw, th))) return false;
  SetShownArea(Record, area);
  return true;
}
