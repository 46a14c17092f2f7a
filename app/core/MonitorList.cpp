/*
 * Holds the shared table of monitor records and finds them by number or by screen point.
 * MonitorCount limits the search by point, whereas MonitorRecordOf checks the array range alone
 * and returns null for an empty entry.
 */
#include "MonitorList.h"

#include "TForm.h"
#include "TScreen.h"

#include <algorithm>

TMonitorList MonitorList;
int32_t MonitorCount = 0;

void FreeMonitorList() {
  for (auto& record : MonitorList) record.reset();
  MonitorCount = 0;
}

int32_t MonitorsInUse() { return std::clamp<int32_t>(MonitorCount, 0, MaxMonitors); }

TMonitorRecord* MonitorRecordOf(int32_t Monitor) {
  return Monitor >= 0 && Monitor < MaxMonitors ? MonitorList[static_cast<size_t>(Monitor) + 1].get() : nullptr;
}

TMonitorRecord* MonitorRecordAt(int32_t X, int32_t Y) {
  for (int32_t m = 0; m < MonitorsInUse(); ++m) {
    TMonitorRecord* r = MonitorRecordOf(m);
    // Right and bottom edges are excluded: with Left 0 and Width 1920, X = 1920 already belongs to
    // the neighbour.
    if (r && X >= r->Left && X < r->Left + r->Width && Y >= r->Top && Y < r->Top + r->Height) return r;
  }
  return nullptr;
}

void CenterOnMonitor(TForm* Form, const TMonitorRecord* Monitor) {
  TRect area;
  if (Monitor)
    area = Bounds(Monitor->Left, Monitor->Top, Monitor->Width, Monitor->Height);
  else if (Screen->MonitorCount() > 0)
    area = Screen->Monitors(0).BoundsRect;
  else
    return;
  // Each half is cut separately: width 1921 and form width 801 give 960 - 400 = 560.
  Form->SetBounds(area.left + area.Width() / 2 - Form->Width() / 2, area.top + area.Height() / 2 - Form->Height() / 2,
                  Form->Width(), Form->Height());
}
