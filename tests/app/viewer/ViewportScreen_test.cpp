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
  if (RunProgram({"sh", "-c", "command -v xvfb-run >/dev/null"}) != 0) GTEST_SKIP() << "xvfb-run is not installed";
  dicomfiles::TempFolder folder;
  dicomfiles::Image image;
  image.rows = image.columns = 64;
  image.centre = "103";
  image.width = "100";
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

}  // namespace
