#pragma once
// Texts, letters and the scale are drawn in black at a ring of offsets around
// their place first, then in white at the place itself: the first 8 offsets on
// screen, all 16 for the printer.
#include <cstdint>

struct THaloOffset {
  int32_t Dx;
  int32_t Dy;
};

constexpr THaloOffset kHaloRing[16] = {{-1, 0},  {0, -1}, {1, 0},  {0, 1},  {-1, -1}, {1, 1},  {1, -1}, {-1, 1},
                                       {-2, 0},  {0, -2}, {2, 0},  {0, 2},  {-2, -2}, {2, 2},  {2, -2}, {-2, 2}};

constexpr int32_t HaloCount(bool printing) { return printing ? 16 : 8; }
// How far the ring reaches out from the place.
constexpr int32_t HaloReach(bool printing) { return printing ? 2 : 1; }
