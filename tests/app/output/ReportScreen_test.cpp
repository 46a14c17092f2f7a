// The report window on a real X server, inside its monitor's host window where the
// toolbar places it, with the program folder's template and pictures. The screenshot
// stays in the test folder for review.
#include "RunProgram.h"
#include "TempFolder.h"

#include <QImage>
#include <QPoint>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(ReportScreen, PageWithHeaderAndBorderBesideTheHost) {
  if (!XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  TempFolder folder;
  const std::string shots = XLUMO_TEST_BIN_DIR "/screenshots";
  std::filesystem::create_directories(shots);
  const std::string shot = shots + "/report-window.png";
  std::filesystem::remove(shot);
  ASSERT_EQ(RunUnderXvfb({XLUMO_TEST_BIN_DIR "/report_screen_helper", folder.path(), shot}, "-screen 0 1024x768x24 -br"),
            0);
  QImage screen(QString::fromStdString(shot));
  ASSERT_FALSE(screen.isNull());
  const auto rgb = [&](int x, int y) { return screen.pixel(x, y) & 0xFFFFFF; };
  // The host's grey beside the window, the window's black around the page.
  EXPECT_EQ(rgb(100, 400), 0x808080u);
  EXPECT_EQ(rgb(300, 400), 0u);
  EXPECT_EQ(rgb(1000, 400), 0u);
  // 754 x 688 at (270, 80): a page 513 x 668 at (411, 90), its header 133 high in
  // the dialog colours, the border strip to its left light at its right edge.
  EXPECT_EQ(rgb(412, 92), 0x1C3737u);
  EXPECT_EQ(rgb(410, 400), 0x8CC8C8u);
  EXPECT_EQ(rgb(922, 756), 0xFFFFFFu);
  EXPECT_EQ(rgb(300, 757), 0u);
  // The rendered report: dark text on the page below the header.
  int dark = 0;
  for (int y = 224; y < 400; ++y)
    for (int x = 412; x < 924; ++x)
      if (qGray(screen.pixel(x, y)) < 100) ++dark;
  EXPECT_GT(dark, 100);
}

}  // namespace
