// The overlay editor on a real X server: the window centred, its black grid with
// lines on the grey page panel, and the added item in red ending at the grid's centre.
// The grab is kept in tests/screenshots of the build folder for review.
#include "EditorScreenGrab.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

TEST(OverlayEditorScreen, GridAndCentreItemAppearInTheCentredWindow) {
  if (!XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  const QImage screen = GrabEditorScreen("overlay", "overlay.ini", "overlay-editor.png");
  ASSERT_FALSE(screen.isNull());
  // The 760 x 570 window stands at (132, 99); the grid image at (250, 55) in it.
  const auto at = [&](int x, int y) { return screen.pixel(x, y) & 0xFFFFFF; };
  const int gx = 132 + 250, gy = 99 + 55;
  EXPECT_EQ(at(132 + 245, 99 + 60), 0x808080u);   // the page panel
  EXPECT_EQ(at(gx + 1, gy + 300), 0x000000u);     // the grid's background
  EXPECT_EQ(at(gx + 48, gy + 300), 0x585858u);    // a column line of the 10-column grid
  EXPECT_EQ(at(132 + 10, 99 + 300), 0x1C3737u);   // the dialog's back colour
  EXPECT_EQ(at(133, 100), 0x000000u);             // outside the rounded corner
  int red = 0;
  for (int y = gy + 220; y < gy + 240; ++y)
    for (int x = gx + 180; x < gx + 240; ++x)
      if ((at(x, y) & 0xFFFF) == 0 && at(x, y) > 0x800000u) ++red;
  EXPECT_GT(red, 10);
  for (int y = gy + 200; y < gy + 240; ++y)
    for (int x = gx + 241; x < gx + 300; ++x) EXPECT_FALSE((at(x, y) & 0xFFFF) == 0 && at(x, y) != 0) << x << "," << y;
}

}  // namespace
