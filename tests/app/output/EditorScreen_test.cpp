// The template editor on a real X server: the page, its viewports and their link
// reach the screen where the centred window stands. The grab is kept in
// tests/artifacts of the build folder.
#include "TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

int runProgram(std::vector<std::string> args, const std::vector<std::string>& extraEnv = {}) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env(extraEnv);
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(EditorScreen, PageViewportsAndLinkAppearInTheCentredWindow) {
  if (runProgram({"sh", "-c", "command -v xvfb-run >/dev/null"}) != 0) GTEST_SKIP() << "xvfb-run is not installed";
  TempFolder folder;
  std::filesystem::create_directories(folder / "xlumo");
  std::filesystem::copy_file(XLUMO_DATA_DIR "/vorlagen.ini", folder / "xlumo/vorlagen.ini");
  const std::string artifacts = XLUMO_TEST_BIN_DIR "/artifacts";
  std::filesystem::create_directories(artifacts);
  const std::string shot = artifacts + "/template_editor.png";
  ASSERT_EQ(runProgram({"xvfb-run", "-a", "-s", "-screen 0 1024x768x24 -br", XLUMO_TEST_BIN_DIR "/editor_screen_helper",
                        shot},
                       {"XDG_CONFIG_HOME=" + folder.path(), "XDG_RUNTIME_DIR=" + folder.path()}),
            0);
  QImage screen(QString::fromStdString(shot));
  ASSERT_FALSE(screen.isNull());
  // The 760 x 570 window stands centred at (132, 99); the page image at (314, 49) in it.
  const auto at = [&](int x, int y) { return screen.pixel(x, y) & 0xFFFFFF; };
  const int px = 132 + 314, py = 99 + 49;
  EXPECT_EQ(at(132 + 250, 99 + 300), 0x808080u);         // the page panel
  EXPECT_EQ(at(px + 100, py + 40), 0x9FCFFFu);           // the selected viewport
  EXPECT_EQ(at(px + 60, py + 200), 0x4D84C1u);           // the other one
  EXPECT_EQ(at(px + 87, py + 61), 0xFF0000u);            // the link's dot
  EXPECT_EQ(at(132 + 10, 99 + 300), 0x1C3737u);          // the dialog's back colour
  EXPECT_EQ(at(133, 100), 0x000000u);                    // outside the rounded corner
  EXPECT_EQ(at(132 + 380, 99 + 1) == 0x000000u, false);  // the title strip
}

}  // namespace
