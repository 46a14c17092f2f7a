#pragma once
// The monitors in use, filled from the settings or by the monitor set-up.
#include "TMonitorRecord.h"

#include <array>
#include <cstdint>
#include <memory>

class TForm;

constexpr int MaxMonitors = 10;

// Entry m + 1 holds the record of monitor m (entries 1 to 10); entry 0 stays empty.
using TMonitorList = std::array<std::unique_ptr<TMonitorRecord>, MaxMonitors + 1>;

extern TMonitorList MonitorList;
// Number of records in MonitorList; 0 = the monitors were never set up.
extern int32_t MonitorCount;

// Frees every record and sets MonitorCount to 0.
void FreeMonitorList();
// MonitorCount held to 0 .. MaxMonitors: the monitors the form tables may hold.
int32_t MonitorsInUse();
// The record of monitor Monitor (0-based); null outside 0 .. MaxMonitors - 1 or when
// there is none.
TMonitorRecord* MonitorRecordOf(int32_t Monitor);
// The record whose rectangle holds the point; null when none does.
TMonitorRecord* MonitorRecordAt(int32_t X, int32_t Y);
// Centres the form on the monitor (halves rounded toward zero), or on the primary screen
// when there is no record.
void CenterOnMonitor(TForm* Form, const TMonitorRecord* Monitor);
