// The tool windows on a real X server: the server cuts the rounded top corners out
// of each window (the offscreen platform does not), the bottom corners stay; the
// flat controls show their white frames and nothing is cut off at the bottom.
#include "DicomFiles.h"
#include "RunProgram.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Placed {
  const char* name;
  int left, top, width, height;
};

TEST(ToolWindowsScreen, TheServerShowsRoundedTopCornersAndTheDialogColours) {
  if (!XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  dicomfiles::TempFolder folder;
  const std::string shot = folder / "screen.png";
  ASSERT_EQ(RunUnderXvfb({XLUMO_TEST_BIN_DIR "/toolwindow_screen_helper", shot}, "-screen 0 1920x800x24 -br"), 0);
  QImage screen(QString::fromStdString(shot));
  ASSERT_FALSE(screen.isNull());
  const auto isBlack = [&](int x, int y) { return (screen.pixel(x, y) & 0xFFFFFF) == 0; };
  const auto isBack = [&](int x, int y) {
    const QRgb c = screen.pixel(x, y);
    return std::abs(qRed(c) - 0x1C) <= 2 && std::abs(qGreen(c) - 0x37) <= 2 && std::abs(qBlue(c) - 0x37) <= 2;
  };
  for (const Placed& w : {Placed{"presets", 20, 20, 268, 370}, Placed{"cine", 320, 20, 222, 261},
                          Placed{"magnifier", 580, 20, 222, 331}, Placed{"smoothing", 320, 400, 278, 143},
                          Placed{"editor", 620, 400, 218, 255}, Placed{"palette", 860, 400, 319, 361},
                          Placed{"compare", 1200, 20, 667, 588}}) {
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

  // The white frames: the left side of a check box's box, of a radio button's ring, of
  // an edit and of a colour box, in window coordinates.
  const auto isWhite = [&](int x, int y) { return (screen.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF; };
  const struct {
    const char* name;
    int left, top;
    std::vector<std::pair<int, int>> frames;
  } framed[] = {
      {"cine", 320, 20, {{8, 30 + 170 + 8}, {8, 30 + 194 + 8}}},
      {"editor", 620, 400, {{12, 30 + 28 + 10}, {12, 30 + 76 + 10}, {12, 30 + 124 + 10}}},
      {"palette", 860, 400, {{16, 44 + 8}, {16, 164 + 8}, {130, 72 + 11}, {130, 100 + 11}, {130, 128 + 11},
                             {130, 190 + 11}}},
      {"compare", 1200, 20, {{16, 484 + 8}, {17, 512 + 8}, {17, 536 + 8}}}};
  for (const auto& w : framed)
    for (const auto& [x, y] : w.frames)
      EXPECT_TRUE(isWhite(w.left + x, w.top + y)) << w.name << " " << x << "," << y << " " << std::hex
                                                  << screen.pixel(w.left + x, w.top + y);
  // Light text in the last rows: the cross-fade's "  0%" and "100%" under its slider and
  // the palette's row of ticks.
  const auto lightIn = [&](int left, int top, int width, int height) {
    int n = 0;
    for (int y = top; y < top + height; ++y)
      for (int x = left; x < left + width; ++x) n += qGray(screen.pixel(x, y)) > 128;
    return n;
  };
  EXPECT_GT(lightIn(1200 + 232 + 45, 20 + 476 + 72, 30, 14), 5);
  EXPECT_GT(lightIn(1200 + 232 + 350, 20 + 476 + 72, 30, 14), 5);
  EXPECT_GT(lightIn(860 + 8 + 46, 400 + 284 + 42, 200, 14), 10);
}

}  // namespace
