// The print dialog on a real X server: the sheet of paper and the series in its cells
// reach the screen where the centred window stands. The grab is kept in
// tests/screenshots of the build folder for review.
#include "PrintTestSupport.h"

#include "RunProgram.h"
#include "TempFolder.h"

namespace {

TEST(PrintScreen, SeriesPageShowsOnTheSheet) {
  if (!ProgramInstalled("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  TempFolder folder;
  std::filesystem::create_directories(folder / "config/xlumo");
  std::filesystem::create_directory(folder / "runtime");
  std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
  setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
  const std::string shots = XLUMO_TEST_BIN_DIR "/screenshots";
  std::filesystem::create_directories(shots);
  const std::string shot = shots + "/print-dialog.png";
  std::filesystem::remove(shot);
  ASSERT_EQ(RunProgram({"timeout", "120", "xvfb-run", "-a", "-s", "-screen 0 1024x768x24 -br",
                        XLUMO_TEST_BIN_DIR "/print_screen_helper", folder.path(), shot}),
            0);
  const QImage screen(QString::fromStdString(shot));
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
