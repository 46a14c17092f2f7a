// The print dialog on a real X server: the sheet of paper and the series in its cells
// reach the screen where the centred window stands. The grab is kept in
// tests/screenshots of the build folder for review.
#include "PrintTestSupport.h"

#include "EditorScreenGrab.h"

namespace {

TEST(PrintScreen, SeriesPageShowsOnTheSheet) {
  if (!XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  TempFolder folder;
  const QImage screen = GrabHelperScreen(folder, "print_screen_helper", {folder.path()}, "print-dialog.png");
  ASSERT_FALSE(screen.isNull());
  // The 742 x 562 window centred on 1024 x 768 stands at (141, 103).
  const int wx = (1024 - 742) / 2, wy = (768 - 562) / 2;
  EXPECT_EQ(screen.pixel(wx + 87, wy + 52) & 0xFFFFFF, 0u);          // the black sheet
  EXPECT_EQ(screen.pixel(wx + 20, wy + 300) & 0xFFFFFF, 0x808080u);  // the grey frame
  EXPECT_EQ(screen.pixel(wx + 10, wy + 530) & 0xFFFFFF, 0x1C3737u);  // the dialog's colour
  // Cells of the 4 x 5 grid of the 344 x 484 viewport at (92, 57) of the window.
  const int cw = 344 / 4, ch = 484 / 5;
  for (int n = 1; n <= 9; ++n) {
    const int col = (n - 1) % 4, row = (n - 1) / 4;
    EXPECT_NEAR(CentreGrey(screen, wx + 92 + col * cw, wy + 57 + row * ch, cw, ch), ExpectedGrey(n), 4) << n;
  }
  EXPECT_EQ(CentreGrey(screen, wx + 92 + cw, wy + 57 + 2 * ch, cw, ch), 0);  // cell 10 stays black
}

}  // namespace
