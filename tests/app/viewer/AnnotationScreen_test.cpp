// Annotations drawn with real pointer events on a real X server: the finished
// distance and angle show in the annotation colour along their strokes.
#include "DicomFiles.h"
#include "RunProgram.h"
#include "Settings.h"
#include "Gdi.h"

#include <QImage>

#include <gtest/gtest.h>

#include <string>

namespace {

// Pixels of the colour in a rectangle of the screen.
int Count(const QImage& screen, QRgb colour, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) n += (screen.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
  return n;
}

TEST(AnnotationScreen, ADistanceAndAnAngleDrawnWithThePointerShowInTheAnnotationColour) {
  if (!HaveProgram("xvfb-run") || !HaveProgram("xdotool")) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
  dicomfiles::TempFolder folder;
  dicomfiles::Image image;
  image.rows = image.columns = 64;
  image.centre = "103";
  image.width = "100";
  const std::string dicom = folder / "ct.dcm", shot = folder / "screen.png";
  ASSERT_TRUE(dicomfiles::write(image, dicom));
  ASSERT_EQ(RunProgram({"xvfb-run", "-a", "-s", "-screen 0 640x480x24 -br",
                        XLUMO_TEST_BIN_DIR "/annotation_screen_helper", dicom, shot}),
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

}  // namespace
