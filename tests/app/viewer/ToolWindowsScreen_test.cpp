// The tool windows on a real X server: the server cuts the rounded top corners out
// of each window (the offscreen platform does not), the bottom corners stay.
#include "DicomFiles.h"
#include "RunProgram.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>

namespace {

struct Placed {
  const char* name;
  int left, top, width, height;
};

TEST(ToolWindowsScreen, TheServerShowsRoundedTopCornersAndTheDialogColours) {
  if (!XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  dicomfiles::TempFolder folder;
  const std::string shot = folder / "screen.png";
  ASSERT_EQ(RunUnderXvfb({XLUMO_TEST_BIN_DIR "/toolwindow_screen_helper", shot}, "-screen 0 1024x768x24 -br"), 0);
  QImage screen(QString::fromStdString(shot));
  ASSERT_FALSE(screen.isNull());
  const auto isBlack = [&](int x, int y) { return (screen.pixel(x, y) & 0xFFFFFF) == 0; };
  const auto isBack = [&](int x, int y) {
    const QRgb c = screen.pixel(x, y);
    return std::abs(qRed(c) - 0x1C) <= 2 && std::abs(qGreen(c) - 0x37) <= 2 && std::abs(qBlue(c) - 0x37) <= 2;
  };
  for (const Placed& w : {Placed{"presets", 20, 20, 268, 370}, Placed{"cine", 320, 20, 222, 261},
                          Placed{"magnifier", 580, 20, 222, 331}, Placed{"smoothing", 320, 400, 278, 143},
                          Placed{"editor", 620, 400, 218, 255}}) {
    const int right = w.left + w.width - 1, bottom = w.top + w.height - 1;
    // Outside the quarter circles: the black screen shows.
    for (const auto& [x, y] : {std::pair{w.left, w.top}, {w.left + 3, w.top + 3}, {right, w.top},
                               {right - 3, w.top + 3}})
      EXPECT_TRUE(isBlack(x, y)) << w.name << " " << x << "," << y << " " << std::hex << screen.pixel(x, y);
    // The square bottom corners and the title's middle top are the window's.
    for (const auto& [x, y] : {std::pair{w.left, bottom}, {right, bottom}, {w.left + w.width / 2, w.top}})
      EXPECT_TRUE(isBack(x, y)) << w.name << " " << x << "," << y << " " << std::hex << screen.pixel(x, y);
    // Inside the circle near the corner.
    EXPECT_FALSE(isBlack(w.left + 8, w.top + 8)) << w.name;
    EXPECT_FALSE(isBlack(right - 8, w.top + 8)) << w.name;
  }
}

}  // namespace
