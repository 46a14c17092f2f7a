#include "MonitorList.h"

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
