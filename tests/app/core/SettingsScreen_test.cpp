// The settings dialog on a real X server: borderless with rounded top corners, the
// title strip and the scout tab where it was placed. The screenshot stays in the
// test folder for review.
#include "CoreTestFiles.h"
#include "RunProgram.h"

#include <QImage>
#include <QPoint>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(SettingsScreen, DialogAppearsRoundedWithItsTitleStrip) {
  if (!XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  CoreTempFolder folder;
  WriteTextFile(folder / "config/xlumo/qorbo.ini", "[ViewerSettings]\nScoutHidden=0\nScoutImageInImage=1\n");
  std::filesystem::create_directory(folder / "runtime");
  std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
  setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
  const std::string shots = XLUMO_TEST_BIN_DIR "/screenshots";
  std::filesystem::create_directories(shots);
  const std::string shot = shots + "/settings-dialog.png";
  std::filesystem::remove(shot);
  ASSERT_EQ(RunUnderXvfb({XLUMO_TEST_BIN_DIR "/settings_screen_helper", shot}), 0);
  QImage screen(QString::fromStdString(shot));
  ASSERT_FALSE(screen.isNull());
  const auto rgb = [&](int x, int y) { return screen.pixel(x, y) & 0xFFFFFF; };
  // The dialog covers (40, 40)-(507, 332): the black desktop shows in its top corners
  // and around it.
  for (const QPoint& p : {QPoint(41, 41), QPoint(505, 41), QPoint(300, 340), QPoint(520, 200)})
    EXPECT_EQ(rgb(p.x(), p.y()), 0u) << p.x() << "," << p.y();
  // The title strip: dark at the left, light at the right (RGB of the theme colours).
  EXPECT_EQ(rgb(40, 60), 0x1C3737u);
  EXPECT_EQ(rgb(506, 60), 0x397171u);
  // The sheet's dark colour below the tabs, and the face of "Speichern".
  EXPECT_EQ(rgb(60, 320), 0x1C3737u);
  EXPECT_EQ(rgb(400, 290), 0x397171u);
}

}  // namespace
