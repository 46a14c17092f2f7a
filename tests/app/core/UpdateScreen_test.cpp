// The update progress window on a real X server: rounded top corners, the title strip,
// the gauge half full and the white texts where the window was placed.
#include "CoreTestFiles.h"
#include "RunProgram.h"
#include "ThemeColors.h"

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

bool IsWhite(QRgb c) { return (c & 0xFFFFFF) == 0xFFFFFF; }
bool IsThemeDark(QRgb c) {
  return qRed(c) == int(ThemeColorDark & 0xFF) && qGreen(c) == int((ThemeColorDark >> 8) & 0xFF) &&
         qBlue(c) == int((ThemeColorDark >> 16) & 0xFF);
}

TEST(UpdateScreen, TheWindowHalfWayThroughTwoFiles) {
  if (!XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  CoreTempFolder folder;
  const std::string shot = folder / "screen.png";
  QProcess helper;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(folder.path()));  // mkdtemp's 0700
  helper.setProcessEnvironment(environment);
  helper.start(XLUMO_XVFB_SESSION, {"-screen 0 640x480x24 -br", XLUMO_TEST_BIN_DIR "/update_screen_helper",
                            QString::fromStdString(shot)});
  ASSERT_TRUE(helper.waitForFinished(60000));
  ASSERT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();
  const QImage screen(QString::fromStdString(shot));
  ASSERT_FALSE(screen.isNull());
  // The window covers (100, 100)-(549, 245) on the black desktop.
  const auto at = [&](int x, int y) { return screen.pixel(100 + x, 100 + y); };
  // Rounded top corners: the desktop shows through; the bottom corners are square.
  EXPECT_EQ(at(1, 1) & 0xFFFFFF, 0u);
  EXPECT_EQ(at(447, 1) & 0xFFFFFF, 0u);
  EXPECT_TRUE(IsThemeDark(at(1, 143)));
  EXPECT_TRUE(IsThemeDark(at(447, 143)));
  // The title strip is lighter in its middle than the body.
  EXPECT_GT(qGreen(at(224, 12)), int((ThemeColorDark >> 8) & 0xFF));
  // The gauge (12, 60)-(437, 78): white up to its middle, dark after it.
  EXPECT_TRUE(IsWhite(at(20, 62)));
  EXPECT_TRUE(IsWhite(at(200, 62)));
  EXPECT_TRUE(IsThemeDark(at(240, 62)));
  EXPECT_TRUE(IsThemeDark(at(430, 62)));
  // White letters of the title and of the source URL.
  int title = 0, url = 0;
  for (int y = 4; y < 20; ++y)
    for (int x = 12; x < 120; ++x) title += IsWhite(at(x, y));
  for (int y = 94; y < 110; ++y)
    for (int x = 60; x < 437; ++x) url += IsWhite(at(x, y));
  EXPECT_GT(title, 30);
  EXPECT_GT(url, 100);
}

}  // namespace
