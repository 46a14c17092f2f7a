// The template editor on a real X server: the page, its viewports and their link
// reach the screen where the centred window stands. The grab is kept in
// tests/screenshots of the build folder for review.
#include "RunProgram.h"
#include "TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

TEST(EditorScreen, PageViewportsAndLinkAppearInTheCentredWindow) {
  if (RunProgram({"sh", "-c", "command -v xvfb-run >/dev/null"}) != 0) GTEST_SKIP() << "xvfb-run is not installed";
  TempFolder folder;
  std::filesystem::create_directories(folder / "xlumo");
  std::filesystem::copy_file(XLUMO_DATA_DIR "/vorlagen.ini", folder / "xlumo/vorlagen.ini");
  std::filesystem::create_directory(folder / "runtime");
  std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
  setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
  const std::string shots = XLUMO_TEST_BIN_DIR "/screenshots";
  std::filesystem::create_directories(shots);
  const std::string shot = shots + "/template-editor.png";
  std::filesystem::remove(shot);
  ASSERT_EQ(RunProgram({"xvfb-run", "-a", "-s", "-screen 0 1024x768x24 -br", XLUMO_TEST_BIN_DIR "/editor_screen_helper",
                        shot}),
            0);
  QImage screen(QString::fromStdString(shot));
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
