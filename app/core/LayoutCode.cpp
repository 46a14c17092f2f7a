/*
 * Converts between layout codes and image grids by searching one constant table in either
 * direction.
 */
#include "LayoutCode.h"

namespace {

struct TLayoutEntry {
  int32_t Code;
  TGridSize Grid;
};

// The inner pair is rows, then columns: code 2 is one row of two images, found by
// LayoutCodeOfGrid(2, 1).
constexpr TLayoutEntry kLayouts[] = {
    {1, {1, 1}}, {2, {1, 2}},  {3, {2, 1}},  {5, {2, 2}},  {6, {2, 3}},  {7, {2, 4}},  {8, {3, 4}},
    {9, {4, 5}}, {11, {3, 2}}, {12, {3, 3}}, {13, {4, 3}}, {14, {4, 4}}, {15, {5, 4}},
};

}  // namespace

TGridSize LayoutGrid(int32_t code) {
  for (const TLayoutEntry& entry : kLayouts)
    if (entry.Code == code) return entry.Grid;
  return TGridSize{};
}

int32_t LayoutCodeOfGrid(int32_t columns, int32_t rows) {
  for (const TLayoutEntry& entry : kLayouts)
    if (entry.Grid.Columns == columns && entry.Grid.Rows == rows) return entry.Code;
  return 0;
}
