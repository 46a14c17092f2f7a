#pragma once
// The frame of a monitor's host window: the sizes of its strips, where they stand,
// the least host that still holds the browser panel beside a viewport, and the area
// a saved monitor record takes on the screens of today.
#include "TMonitorRecord.h"
#include "WinTypes.h"

#include <cstdint>
#include <vector>

// At 96 dots per inch; scaled with TNEWDATAFORM::ScaleToDpi before each use.
constexpr int32_t PanelWidth = 267;
constexpr int32_t TopBarHeight = 82;

// The least host for the scaled panel width PW and toolbar height TH: the panel beside
// one viewport as wide as the panel, below the toolbar.
inline int32_t MinHostWidth(int32_t PW) { return 2 * PW; }
inline int32_t MinHostHeight(int32_t PW, int32_t TH) { return TH + PW; }
// The least host at the screen's resolution.
TSize LeastHost();

// The toolbar and the browser panel of a host of that record, in host coordinates.
TRect ToolbarPlace(const TMonitorRecord& Record, int32_t PW, int32_t TH);
TRect PanelPlace(const TMonitorRecord& Record, int32_t PW);

// The index of the area that Window overlaps most; when it overlaps none, of the one
// nearest to it (the first of equals). -1 without areas.
int NearestArea(const TRect& Window, const std::vector<TRect>& Areas);
// Window moved into Area as far as its size lets: one larger than Area keeps its top
// left corner in it.
TRect MovedInto(const TRect& Window, const TRect& Area);

// The area of a host of the saved Area on these screens: its part on the screen it
// overlaps most. Where that part is smaller than MinWidth x MinHeight, Area as far as
// it fits that screen, moved onto it. False, Area unchanged, when it overlaps none.
bool FitToScreens(TRect& Area, const std::vector<TRect>& Screens, int32_t MinWidth, int32_t MinHeight);

// The area a host may take on the screen Whole: its work area (the screen without what
// the desktop keeps for itself, a panel's strut), grown over what the desktop keeps to
// the least host MinWidth x MinHeight where it is smaller, as far as the screen goes;
// Whole without a work area.
TRect HostArea(const TRect& Whole, const TRect& Workarea, int32_t MinWidth, int32_t MinHeight);
// The screens of the desktop, the primary first, each as the area a host may take there
// with the least host at this resolution.
std::vector<TRect> ScreenAreas();
// Fits the record's saved area to these screens with the least host at this
// resolution; false, the record unchanged, when it is on none of them.
bool FitRecordToScreens(TMonitorRecord& Record, const std::vector<TRect>& Screens);
// The same, but a record on none of them takes its saved area, as far as it fits, on the
// nearest screen until its own comes back. False, the record unchanged, without screens.
bool ShowRecordOnScreens(TMonitorRecord& Record, const std::vector<TRect>& Screens);

// The area that the record was saved with (before it was first fitted).
TRect SavedArea(const TMonitorRecord& Record);
// Makes Area the record's area, keeping the saved one.
void SetShownArea(TMonitorRecord& Record, const TRect& Area);
