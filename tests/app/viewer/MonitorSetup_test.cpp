/*
 * Checks a single monitor tile, made without an owner: where its menu strip, viewports and
 * dividing lines lie for either menu side, and what each mouse button does to it.
 */
#include "MonitorSetup.h"

#include "TApplication.h"
#include "ThemeColors.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class MonitorTile : public testing::Test {
protected:
  void SetUp() override {
    Application->Initialize();
    Tile.reset(new TQRBMonitor(nullptr));
    // The bounds come before DrawTile, and the positions expected below hold for this size only.
    Tile->SetBounds(0, 0, 260, 146);
    Tile->DrawTile();
  }
  std::unique_ptr<TQRBMonitor> Tile;
};

TEST_F(MonitorTile, LaysOutMenuAndViewportsForEitherSide) {
  EXPECT_EQ(Tile->MenuBar->BoundsRect(), Bounds(1, 1, 52, 143));
  EXPECT_EQ(Tile->Viewports[0]->BoundsRect(), Bounds(52, 1, 102, 71));
  EXPECT_EQ(Tile->Viewports[3]->BoundsRect(), Bounds(154, 72, 104, 72));
  EXPECT_EQ(Tile->HorizontalLine->BoundsRect(), Bounds(52, 72, 206, 1));
  EXPECT_EQ(Tile->BevelInner(), bvLowered);

  // Side 2 mirrors the layout: the strip moves from x 1 to x 204 and the viewports start at the
  // left edge.
  Tile->SetMenuSide(2);
  EXPECT_EQ(Tile->MenuBar->BoundsRect(), Bounds(204, 1, 54, 143));
  EXPECT_EQ(Tile->MenuLine->BoundsRect(), Bounds(203, 1, 1, 144));
  EXPECT_EQ(Tile->Viewports[1]->BoundsRect(), Bounds(103, 1, 104, 71));
  EXPECT_EQ(Tile->VerticalLine->BoundsRect(), Bounds(103, 1, 1, 144));
  EXPECT_EQ(Tile->HorizontalLine->BoundsRect(), Bounds(1, 72, 202, 1));
  Tile->SetMenuSide(0);  // not a side: kept
  EXPECT_EQ(Tile->MenuSide(), 2);
}

TEST_F(MonitorTile, ButtonsSwitchTheSideAndTheCover) {
  EXPECT_TRUE(Tile->TileEnabled());
  Tile->TileMouseDown(mbLeft);
  EXPECT_EQ(Tile->MenuSide(), 2);
  Tile->TileMouseDown(mbRight);
  EXPECT_FALSE(Tile->TileEnabled());
  // The cover must be the last control, as later ones lie on top; otherwise viewports would show
  // through it.
  EXPECT_EQ(Tile->Controls(Tile->ControlCount() - 1), Tile->DisabledCover);
  EXPECT_EQ(Tile->DisabledCover->BoundsRect(), Bounds(0, 0, 260, 146));
  EXPECT_EQ(Tile->DisabledCover->Caption(), "DISABLED");
  Tile->TileMouseDown(mbLeft);  // switched off: the side stays
  Tile->TileMouseDown(mbMiddle);  // no setup window to split it
  EXPECT_EQ(Tile->MenuSide(), 2);
  Tile->TileMouseDown(mbRight);
  EXPECT_TRUE(Tile->TileEnabled());
}

}  // namespace
