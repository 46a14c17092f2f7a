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

bool HaveXvfb() { return RunProgram({"sh", "-c", "command -v xvfb-run >/dev/null"}) == 0; }

// A 64 x 64 CT image that shows greys.
dicomfiles::Image GreyImage() {
  dicomfiles::Image image;
  image.rows = image.columns = 64;
  image.centre = "103";
  image.width = "100";
  return image;
}

TEST(ViewportScreen, ImageAppearsAtTheViewportsPlaceOnTheDesktop) {
  if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  dicomfiles::TempFolder folder;
  const dicomfiles::Image image = GreyImage();
  const std::string dicom = folder / "ct.dcm", shot = folder / "screen.png";
  ASSERT_TRUE(dicomfiles::write(image, dicom));
  ASSERT_EQ(RunProgram({"xvfb-run", "-a", "-s", "-screen 0 640x480x24 -br", XLUMO_TEST_BIN_DIR "/viewport_screen_helper",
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
}

TEST(CompareToolScreen, ResultShowsTheBlendOfTwoLoadedSeries) {
  if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  dicomfiles::TempFolder folder;
  dicomfiles::Image image = GreyImage();
  const std::string first = folder / "a.dcm", second = folder / "b.dcm", shot = folder / "screen.png";
  ASSERT_TRUE(dicomfiles::write(image, first));
  image.sopUid += ".2";
  image.seriesUid += ".2";
  ASSERT_TRUE(dicomfiles::write(image, second));
  ASSERT_EQ(RunProgram({"xvfb-run", "-a", "-s", "-screen 0 1024x768x24 -br",
                        XLUMO_TEST_BIN_DIR "/viewport_screen_helper", first, shot, "compare", second}),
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
