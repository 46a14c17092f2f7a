#pragma once
// The arithmetic of the monitor setup: the records of the screens, where their tiles
// stand, splitting a record in two, and the records that "Speichern" hands over.
// Plain functions over records, so that the window only shows what they decide.
#include "MonitorList.h"
#include "TMonitorRecord.h"
#include "WinTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

// What the tile of a record shows; tiles are found by the MonitorID of their record.
struct TTileChoice {
  int32_t MonitorID = 0;
  int32_t MenuSide = 1;  // 1 menu on the left, 2 on the right
  bool Enabled = true;
};
using TTileChoices = std::vector<TTileChoice>;

// The menu side of the tile with that MonitorID; 0 when there is none.
int32_t TileMenuSideOf(const TTileChoices& Tiles, int32_t MonitorID);
// Whether the tile with that MonitorID is switched on; false when there is none.
bool TileEnabledOf(const TTileChoices& Tiles, int32_t MonitorID);

// One record per screen (desktop rectangles in the platform's order), numbered by
// place. A screen more than twice as wide as high gives two records of half its
// width; the right half starts switched off. At most MaxMonitors records: a wide
// screen that would need one more is kept whole, and the screens after it are left out.
std::vector<TMonitorRecord> DetectMonitorRecords(const std::vector<TRect>& Screens);

// Where the tile of each record stands in a tile area of that size (a margin of 20
// around the bounding box of the records and the desktop origin, scaled to fit and
// centred), and the side of its menu: with two records the left one has its menu on
// the left, otherwise the sides alternate, starting on the left.
struct TTilePlace {
  TRect Bounds;
  int32_t MenuSide = 1;
};
std::vector<TTilePlace> PlaceTiles(std::vector<TMonitorRecord> Records, int AreaWidth, int AreaHeight);

// Splits the record with that MonitorID into a left half (menu left) and a right half
// (menu right), both switched on; the records after it move up one place and one
// number. Every other record takes its menu side and state from its tile. Nothing
// changes when Records already holds Maximum records, none has the MonitorID, or its
// halves would be narrower than MinWidth (the least host); the result says which.
enum class TSplitResult { Split, TableFull, NoRecord, HalvesTooNarrow };
TSplitResult SplitMonitorRecord(std::vector<TMonitorRecord>& Records, int Maximum, int32_t MonitorID,
                                const TTileChoices& Tiles, int32_t MinWidth);

// Puts a new record for each record whose tile is switched on (at most Maximum) into
// Table[0 ..], with its tile's menu side, sorted by Left (equal ones keep their
// order) and numbered from 0; returns how many. The caller owns them.
int32_t SelectMonitorRecords(const std::vector<TMonitorRecord>& Records, int Maximum, const TTileChoices& Tiles,
                             std::unique_ptr<TMonitorRecord>* Table);
