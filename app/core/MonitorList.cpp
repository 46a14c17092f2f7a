#include "MonitorList.h"

TMonitorList MonitorList;
int32_t MonitorCount = 0;

void FreeMonitorList() {
  for (auto& record : MonitorList) record.reset();
  MonitorCount = 0;
}
