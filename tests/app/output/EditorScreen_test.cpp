// The template editor on a real X server: the page, its viewports and their link
// reach the screen where the centred window stands. The grab is kept in
// tests/screenshots of the build folder for review.
#include "EditorScreenGrab.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

TEST(EditorScreen, PageViewportsAndLinkAppearInTheCentredWindow) {
  if (!XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  const QImage screen = GrabEditorScreen("template", "vorlagen.ini", "template-editor.png");
  ASSERT_FALSE(screen.isNull());
  // The 760 x 570 window stands centred at (132, 99); the page image at (314, 49) in it.
  const auto at = [&](int x, int y) { return screen.pixel(x, y) & 0xFFFFFF; };
  const int px = 132 + 314, py = 99 + 49;
  EXPECT_EQ(at(132 + 250, 99 + 300), 0x808080u);         // the page panel
  EXPECT_EQ(at(px + 100, py + 40), 0x9FCFFFu);           // the selected viewport
  EXPECT_EQ(at(px + 60, py + 200), 0x4D84C1u);           // the other one
  EXPECT_EQ(at(px + 87, py + 61), 0xFF0000u);            // the link's dot
  EXPECT_EQ(at(132 + 10, 99 + 300), 0x1C3737u);          // the dialog's back colour
  EXPECT_EQ(at(133, 100), 0x000000u);                    // outside the rounded corner
  EXPECT_EQ(at(132 + 380, 99 + 1) == 0x000000u, false);  // the title strip
}

}  // namespace
