#pragma once
// Monitor records for tests that place windows on monitors.
#include "MonitorList.h"

#include <cstdint>
#include <memory>

// Count monitors of Width x Height side by side from the desktop's left edge, in use,
// their browser panels on the left; FreeMonitorList undoes it.
inline void UseSideBySideMonitors(int32_t Count, int32_t Width, int32_t Height) {
  FreeMonitorList();
  for (int32_t m = 0; m < Count && m < MaxMonitors; ++m) {
    auto r = std::make_unique<TMonitorRecord>();
    r->Left = Width * m;
    r->Right = r->Left + Width;
    r->Width = Width;
    r->Bottom = r->Height = Height;
    r->MonitorID = m;
    r->Used = true;
    r->Menu = 1;
    MonitorList[static_cast<size_t>(m) + 1] = std::move(r);
  }
  MonitorCount = Count;
}
