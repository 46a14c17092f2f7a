// Real pointer events on a viewport on a real X server: a distance and an angle
// drawn show in the annotation colour along their strokes; holding the zoom
// tool's button zooms until the release.
#include "DicomFiles.h"
#include "RunProgram.h"
#include "Settings.h"
#include "Gdi.h"

#include <QImage>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Pixels of the colour in a rectangle of the screen.
int Count(const QImage& screen, QRgb colour, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) n += (screen.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
  return n;
}

TEST(InteractionScreen, ADistanceAndAnAngleDrawnWithThePointerShowInTheAnnotationColour) {
  if (!XvfbInstalled() || !ProgramInstalled("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  dicomfiles::TempFolder folder;
  dicomfiles::Image image;
  image.rows = image.columns = 64;
  image.centre = "103";
  image.width = "100";
  const std::string dicom = folder / "ct.dcm", shot = folder / "screen.png";
  ASSERT_TRUE(dicomfiles::write(image, dicom));
  ASSERT_EQ(RunUnderXvfb({XLUMO_TEST_BIN_DIR "/interaction_screen_helper", "annotate", dicom, shot}),
            0);
  QImage screen(QString::fromStdString(shot));
  ASSERT_FALSE(screen.isNull());
  const COLORREF c = ColorToRGB(colAnnotation);
  const QRgb colour = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
  // The distance from (150, 150) to (250, 190): its outer segment and head
  // before the first point, and after the second.
  EXPECT_GT(Count(screen, colour, 100, 120, 150, 152), 20);
  EXPECT_GT(Count(screen, colour, 250, 188, 300, 215), 20);
  EXPECT_EQ(Count(screen, colour, 185, 160, 215, 178), 0);  // the span stays open
  // The angle: the first leg along y = 350, the second up from (300, 350).
  EXPECT_GT(Count(screen, colour, 160, 348, 290, 352), 100);
  EXPECT_GT(Count(screen, colour, 298, 260, 302, 340), 60);
}

TEST(InteractionScreen, HoldingTheZoomButtonZoomsInStepsUntilTheRelease) {
  if (!XvfbInstalled() || !ProgramInstalled("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  dicomfiles::TempFolder folder;
  dicomfiles::Image image;
  image.rows = image.columns = 512;
  image.centre = "103";
  image.width = "100";
  const std::string dicom = folder / "ct.dcm", out = folder / "zoom.txt";
  ASSERT_TRUE(dicomfiles::write(image, dicom));
  ASSERT_EQ(RunUnderXvfb({XLUMO_TEST_BIN_DIR "/interaction_screen_helper", "zoom", dicom, out}),
            0);
  std::ifstream in(out);
  int before = 0, released = 0, later = 0;
  ASSERT_TRUE(in >> before >> released >> later);
  // A 512 image fits the 298-pixel panel at about 57 %: a second of passes,
  // one per display refresh, adds several steps of 3 to 10 points.
  EXPECT_GT(released, before + 10);
  EXPECT_LT(released, 1000);
  EXPECT_EQ(later, released);
}

}  // namespace
