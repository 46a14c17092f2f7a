/*
 * Checks that LayoutCodeOfGrid undoes LayoutGrid for codes -1 to 16, and gives 0 for a grid
 * without a code.
 */
#include "LayoutCode.h"

#include <gtest/gtest.h>

namespace {

TEST(LayoutCode, GridsMapBackToTheirCodes) {
  for (int32_t code = -1; code <= 16; ++code) {
    const TGridSize grid = LayoutGrid(code);
    EXPECT_EQ(LayoutCodeOfGrid(grid.Columns, grid.Rows), grid.Panels() > 0 ? code : 0) << code;
  }
  EXPECT_EQ(LayoutCodeOfGrid(2, 3), 11);
  EXPECT_EQ(LayoutCodeOfGrid(4, 2), 7);
  EXPECT_EQ(LayoutCodeOfGrid(3, 5), 0);
}

}  // namespace
