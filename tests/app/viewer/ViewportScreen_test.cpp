// A viewport on a real X server: the image reaches the screen where the
// viewport was placed.
#include "DicomFiles.h"
#include "RunProgram.h"

#include <QImage>
#include <QPoint>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(ViewportScreen, ImageAppearsAtTheViewportsPlaceOnTheDesktop) {
  if (!XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  dicomfiles::TempFolder folder;
  dicomfiles::Image image;
  image.rows = image.columns = 64;
  image.centre = "103";
  image.width = "100";
  const std::string dicom = folder / "ct.dcm", shot = folder / "screen.png";
  ASSERT_TRUE(dicomfiles::write(image, dicom));
  ASSERT_EQ(RunUnderXvfb({XLUMO_TEST_BIN_DIR "/viewport_screen_helper",
                        dicom, shot}),
            0);
  QImage screen(QString::fromStdString(shot));
  ASSERT_FALSE(screen.isNull());
  // The viewport covers (100, 100)-(500, 400); its panel shows the image
  // centred, square, with black margins left and right. The image reaches
  // (445, 395) only when the viewport stands where it was placed.
  for (const QPoint& p : {QPoint(300, 250), QPoint(430, 380), QPoint(170, 110)}) {
    const QRgb c = screen.pixel(p);
    EXPECT_TRUE(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) > 60 && qRed(c) < 200)
        << p.x() << "," << p.y() << ": " << std::hex << c;
  }
  for (const QPoint& p : {QPoint(120, 250), QPoint(480, 250), QPoint(300, 450), QPoint(50, 50)})
    EXPECT_EQ(screen.pixel(p) & 0xFFFFFF, 0u) << p.x() << "," << p.y();
  // The overlay texts of the CT layout: the patient's name at the panel's top left
  // from column 3 of 10 (x 121 of 400), beside the scout inset's corner, and the
  // window values at its bottom right.
  const auto bright = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += qRed(screen.pixel(x, y)) > 170 && qBlue(screen.pixel(x, y)) > 170;
    return n;
  };
  EXPECT_GT(bright(221, 103, 290, 116), 20);
  EXPECT_EQ(bright(103, 103, 200, 150), 0);
  EXPECT_GT(bright(440, 370, 498, 398), 10);
  EXPECT_EQ(bright(103, 150, 150, 240), 0);
}

}  // namespace

namespace {

// Pixels of a colour in [x0, x1) x [y0, y1).
int countColour(const QImage& image, QRgb colour, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
  return n;
}

TEST(ViewportScreen, SampleMediumLocalizerShowsTheScoutLinesOfTheCt) {
  if (!XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  dicomfiles::TempFolder folder;
  const std::string medium = folder / "medium", shot = folder / "screen.png";
  ASSERT_EQ(RunProgram({XLUMO_SAMPLE_MEDIUM_TOOL, medium, "20"}), 0);
  // Slice 10 is shown and active; slices 1 and 20 are the first and last.
  ASSERT_EQ(RunUnderXvfb({XLUMO_TEST_BIN_DIR "/viewport_screen_helper",
                        medium + "/CT/IM00010", shot, medium + "/CT/IM00000", medium + "/CT/IM00001",
                        medium + "/CT/IM00020"}),
            0);
  QImage screen(QString::fromStdString(shot));
  ASSERT_FALSE(screen.isNull());
  const QRgb scanline = qRgb(0x80, 0x80, 0x00), active = qRgb(0x00, 0xFF, 0x00);
  // The localizer's viewport at (330, 90): two lines and the active one across it.
  EXPECT_GT(countColour(screen, scanline, 330, 90, 630, 390), 300);
  EXPECT_GT(countColour(screen, active, 330, 90, 630, 390), 300);
  // The CT's viewport shows no scout lines.
  EXPECT_EQ(countColour(screen, active, 10, 90, 310, 390), 0);
}

}  // namespace

namespace {

TEST(CompareToolScreen, ResultShowsTheBlendOfTwoLoadedSeries) {
  if (!XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  dicomfiles::TempFolder folder;
  dicomfiles::Image image;
  image.rows = image.columns = 64;
  image.centre = "103";
  image.width = "100";
  const std::string first = folder / "a.dcm", second = folder / "b.dcm", shot = folder / "screen.png";
  ASSERT_TRUE(dicomfiles::write(image, first));
  image.sopUid += ".2";
  image.seriesUid += ".2";
  ASSERT_TRUE(dicomfiles::write(image, second));
  ASSERT_EQ(RunUnderXvfb({XLUMO_TEST_BIN_DIR "/viewport_screen_helper", first, shot, "compare", second},
                         "-screen 0 1024x768x24 -br"),
            0);
  QImage screen(QString::fromStdString(shot));
  ASSERT_FALSE(screen.isNull());
  // The 667 x 588 tool stands centred at (178, 90): the compare viewports' panels
  // at (196, 140) and (196, 356), the result image (416 x 416) at (412, 140).
  auto grey = [&](QPoint p) {
    const QRgb c = screen.pixel(p);
    return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) > 40 && qRed(c) < 230;
  };
  for (const QPoint& p : {QPoint(296, 240), QPoint(296, 456), QPoint(620, 348), QPoint(450, 180), QPoint(800, 520)})
    EXPECT_TRUE(grey(p)) << p.x() << "," << p.y() << ": " << std::hex << screen.pixel(p);
  // The title panel, not the black of the screen around the tool.
  EXPECT_NE(screen.pixel(QPoint(200, 100)) & 0xFFFFFF, 0u);
}

}  // namespace
