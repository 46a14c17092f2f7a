/*
 * Turns screen rectangles into monitor records, lays them out as scaled tiles, splits them, and
 * copies the enabled ones into a result table. Records and tile choices are matched by MonitorID,
 * so the numbers must agree whenever both are passed in. Detection numbers the records by place, a
 * split shifts the later numbers, and the selection gives its copies new numbers from left to
 * right. The functions keep no state between calls.
 */
#include "MonitorRecords.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// The result points into Tiles, so it holds only as long as that vector is unchanged. With
// duplicate numbers the first tile wins.
const TTileChoice* FindTile(const TTileChoices& Tiles, int32_t MonitorID) {
  for (const TTileChoice& tile : Tiles)
    if (tile.MonitorID == MonitorID) return &tile;
  return nullptr;
}

TMonitorRecord RecordOfScreen(const TRect& Screen, int32_t MonitorID) {
  TMonitorRecord r;
  r.Left = Screen.left;
  r.Top = Screen.top;
  r.Width = Screen.Width();
  r.Height = Screen.Height();
  r.Right = r.Left + r.Width;
  r.Bottom = r.Top + r.Height;
  r.MonitorID = MonitorID;
  r.Used = true;
  return r;
}

// The right half of a record whose width has just been halved.
TMonitorRecord RightHalf(const TMonitorRecord& Left, int32_t Half) {
  // Top, Height, Bottom and the remaining fields carry over from the left half.
  TMonitorRecord r = Left;
  r.Left = Left.Left + Half;
  r.Right = r.Left + Half;
  r.Width = Half;
  r.MonitorID = Left.MonitorID + 1;
  r.Used = false;
  return r;
}

}  // namespace

int32_t TileMenuSideOf(const TTileChoices& Tiles, int32_t MonitorID) {
  const TTileChoice* tile = FindTile(Tiles, MonitorID);
  return tile ? tile->MenuSide : 0;
}

bool TileEnabledOf(const TTileChoices& Tiles, int32_t MonitorID) {
  const TTileChoice* tile = FindTile(Tiles, MonitorID);
  return tile && tile->Enabled;
}

std::vector<TMonitorRecord> DetectMonitorRecords(const std::vector<TRect>& Screens) {
  std::vector<TMonitorRecord> records;
  for (const TRect& screen : Screens) {
    if (records.size() >= MaxMonitors) break;
    TMonitorRecord r = RecordOfScreen(screen, static_cast<int32_t>(records.size()));
    // The height test prevents a division by zero. 3840 x 1080 has a ratio of about 3.56 and is
    // divided, while 2160 x 1080 is exactly 2 and stays whole.
    const bool wide = r.Height > 0 && static_cast<double>(r.Width) / r.Height > 2;
    if (!wide || records.size() + 2 > MaxMonitors) {
      records.push_back(r);
      continue;
    }
    // For a screen 3840 wide starting at 0, the left half covers 0 to 1920 and the right half 1920
    // to 3840.
    const int32_t half = r.Width / 2;
    r.Width = half;
    r.Right -= half;
    records.push_back(r);
    records.push_back(RightHalf(r, half));
  }
  return records;
}

std::vector<TTilePlace> PlaceTiles(std::vector<TMonitorRecord> Records, int AreaWidth, int AreaHeight) {
  std::vector<TTilePlace> places;
  // Starting from 0 is what keeps the desktop origin inside the bounding box.
  int32_t maxRight = 0, maxBottom = 0, minLeft = 0, minTop = 0;
  for (const TMonitorRecord& r : Records) {
    maxRight = std::max(maxRight, r.Right);
    maxBottom = std::max(maxBottom, r.Bottom);
    minLeft = std::min(minLeft, r.Left);
    minTop = std::min(minTop, r.Top);
  }
  // Screens left of or above the origin have negative coordinates. A minLeft of -1920 gives a
  // shift of 1920, which puts that record at 0.
  const double shiftX = std::abs(static_cast<double>(minLeft));
  const double shiftY = std::abs(static_cast<double>(minTop));
  const double totalW = std::abs(static_cast<double>(maxRight)) + shiftX;
  const double totalH = std::abs(static_cast<double>(maxBottom)) + shiftY;
  // An empty or flat box would lead to a division by zero below, so no places are returned.
  if (Records.empty() || totalW <= 0 || totalH <= 0) return places;

  const double aW = AreaWidth - 40;
  const double aH = AreaHeight - 40;
  float f;
  double offX = 0, offY = 0;
  // The smaller of the two scales is used so that both directions fit. One 1920 x 1080 record in a
  // 560 x 300 area has 520 x 260 available; the height decides with about 0.241, the tile is 462
  // wide and starts at 48.
  if (aH / totalH >= aW / totalW) {
    f = static_cast<float>(aW / totalW);
    offY = (AreaHeight - (totalH * f + 40)) * 0.5;
  } else {
    f = static_cast<float>(aH / totalH);
    offX = (AreaWidth - (totalW * f + 40)) * 0.5;
  }
  for (const TMonitorRecord& r : Records) {
    const auto left = static_cast<LONG>(offX + 20 + (r.Left + shiftX) * f);
    const auto top = static_cast<LONG>(offY + 20 + (r.Top + shiftY) * f);
    places.push_back({Bounds(left, top, static_cast<LONG>(r.Width * f), static_cast<LONG>(r.Height * f)), 1});
  }
  if (places.size() == 2) {
    // When both have the same Left, the second record gets the menu on the left.
    const bool firstLeft = Records[0].Left < Records[1].Left;
    places[0].MenuSide = firstLeft ? 1 : 2;
    places[1].MenuSide = firstLeft ? 2 : 1;
  } else {
    for (size_t k = 0; k < places.size(); ++k) places[k].MenuSide = k % 2 == 0 ? 1 : 2;
  }
  return places;
}

TSplitResult SplitMonitorRecord(std::vector<TMonitorRecord>& Records, int Maximum, int32_t MonitorID,
                                const TTileChoices& Tiles, int32_t MinWidth) {
  // All the refusals come before the first write, which is why a failed split leaves Records
  // untouched.
  if (static_cast<int>(Records.size()) >= Maximum) return TSplitResult::TableFull;
  const auto found = std::find_if(Records.begin(), Records.end(),
                                  [MonitorID](const TMonitorRecord& r) { return r.MonitorID == MonitorID; });
  if (found == Records.end()) return TSplitResult::NoRecord;
  if (found->Width / 2 < MinWidth) return TSplitResult::HalvesTooNarrow;
  const size_t i = static_cast<size_t>(found - Records.begin());

  for (size_t j = 0; j < Records.size(); ++j) {
    TMonitorRecord& r = Records[j];
    if (j == i) continue;
    // The tile is looked up by the old number, so both lookups must precede the increment. When
    // record 0 of three is split, records 1 and 2 become 2 and 3.
    r.Menu = TileMenuSideOf(Tiles, r.MonitorID);
    r.Used = TileEnabledOf(Tiles, r.MonitorID);
    if (j > i) ++r.MonitorID;
  }
  TMonitorRecord& r = Records[i];
  const int32_t half = r.Width / 2;
  r.Right -= half;
  r.Width = half;
  r.Menu = 1;
  r.Used = true;

  // Copied after the halving, so the new record already has the reduced width and the switched-on
  // state.
  TMonitorRecord added = r;
  added.Left = r.Right;
  added.Right = added.Left + r.Width;
  added.MonitorID = r.MonitorID + 1;
  added.Menu = 2;
  // The insertion may move the vector's storage, so neither r nor found may be used after it.
  Records.insert(Records.begin() + static_cast<std::ptrdiff_t>(i) + 1, added);
  return TSplitResult::Split;
}

int32_t SelectMonitorRecords(const std::vector<TMonitorRecord>& Records, int Maximum, const TTileChoices& Tiles,
                             std::unique_ptr<TMonitorRecord>* Table) {
  int32_t n = 0;
  // Only the first Maximum records are looked at, so a Table with Maximum slots cannot overflow.
  for (size_t j = 0; j < Records.size() && static_cast<int>(j) < Maximum; ++j) {
    const TMonitorRecord& r = Records[j];
    if (!TileEnabledOf(Tiles, r.MonitorID)) continue;
    auto chosen = std::make_unique<TMonitorRecord>(r);
    chosen->MonitorID = n;
    // The tile is found through the source record's number, because the copy has already been
    // renumbered.
    chosen->Menu = TileMenuSideOf(Tiles, r.MonitorID);
    chosen->Used = true;
    Table[n++] = std::move(chosen);
  }
  // Neighbours change places only when the second lies further left, so monitors
  // with the same Left keep their order.
  for (int32_t pass = 1; pass < n; ++pass)
    for (int32_t k = 0; k + 1 < n; ++k)
      if (Table[k + 1]->Left < Table[k]->Left) std::swap(Table[k], Table[k + 1]);
  // Sorting moved the records but not their numbers, so these are assigned again by place.
  for (int32_t k = 0; k < n; ++k) Table[k]->MonitorID = k;
  return n;
}
