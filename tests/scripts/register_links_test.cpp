// scripts/register-links.sh in a home folder of the test's own: the desktop file, the
// default handler, the desktop database, and a link that the desktop's handler
// (xdg-open, as a browser calls it without a desktop environment) hands to the program.
#include "RunProgram.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kScript = XLUMO_SCRIPTS_DIR "/register-links.sh";

class RegisterLinks : public testing::Test {
protected:
  void SetUp() override {
    setenv("HOME", home.path().c_str(), 1);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS", "DESTDIR",
                             "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
      unsetenv(name);
  }
  // A program in place of the viewer that writes its arguments into the home folder.
  std::string recorder(const std::string& Folder) {
    programs.makeFolder(Folder);
    const std::string path = programs / (Folder + "/xlumo");
    programs.write(Folder + "/xlumo", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$HOME/args.tmp\"\nmv \"$HOME/args.tmp\" \"$HOME/args\"\n");
    chmod(path.c_str(), 0755);
    return path;
  }
  int run(const std::vector<std::string>& Arguments, std::string& Output) {
    std::vector<std::string> args{"bash", kScript};
    args.insert(args.end(), Arguments.begin(), Arguments.end());
    return RunProgram(args, &Output, true);
  }
  std::string desktopFile() const { return home.read(".local/share/applications/xlumo.desktop"); }
  // Without errors, warnings or hints: a hint of two main categories puts the entry
  // twice into some menus.
  void expectValidDesktopFile() const {
    if (!ProgramInstalled("desktop-file-validate")) return;
    std::string problems;
    EXPECT_EQ(RunProgram({"desktop-file-validate", home / ".local/share/applications/xlumo.desktop"}, &problems, true),
              0)
        << problems;
    EXPECT_EQ(problems, "");
  }

  TempFolder home, programs;
};

TEST_F(RegisterLinks, RegistersTheViewerOnceAndTheDesktopHandsItALinkAsItCame) {
  const std::string viewer = recorder("bin");
  std::string said;
  ASSERT_EQ(run({viewer}, said), 0) << said;
  EXPECT_NE(said.find("qorbo: links now open " + viewer), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  const std::string desktop = desktopFile();
  EXPECT_NE(desktop.find("\nExec=" + viewer + " %u\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("\nMimeType=x-scheme-handler/qorbo;\n"), std::string::npos) << desktop;
  EXPECT_NE(home.read(".config/mimeapps.list").find("x-scheme-handler/qorbo=xlumo.desktop"), std::string::npos);
  EXPECT_NE(home.read(".local/share/applications/mimeinfo.cache").find("x-scheme-handler/qorbo=xlumo.desktop"),
            std::string::npos);
  expectValidDesktopFile();

  // Again: nothing to do, nothing said.
  ASSERT_EQ(run({viewer}, said), 0);
  EXPECT_EQ(said, "");
  EXPECT_EQ(desktopFile(), desktop);

  // A browser without a desktop environment calls xdg-open with the link it parsed.
  const std::string link = "qorbo:PATH:/media/R%C3%B6ntgen 2024/100%25";
  setenv("DISPLAY", ":107", 1);
  std::string opened;
  EXPECT_EQ(RunProgram({"xdg-open", link}, &opened, true), 0) << opened;
  EXPECT_EQ(home.read("args"), link + "\n");

  // Undone: the file and the default go; other defaults stay.
  home.write(".config/mimeapps.list", home.read(".config/mimeapps.list") + "text/html=firefox-esr.desktop\n");
  ASSERT_EQ(run({"--remove"}, said), 0);
  EXPECT_NE(said.find("no longer"), std::string::npos) << said;
  EXPECT_FALSE(std::filesystem::exists(home / ".local/share/applications/xlumo.desktop"));
  EXPECT_EQ(home.read(".config/mimeapps.list").find("qorbo"), std::string::npos);
  EXPECT_NE(home.read(".config/mimeapps.list").find("text/html=firefox-esr.desktop"), std::string::npos);
  ASSERT_EQ(run({"--remove"}, said), 0);
  EXPECT_EQ(said, "");
}

// For every user, in a machine root of the test's own (DESTDIR): the desktop file and the
// default in the system's folders, which a user without any of their own then finds.
TEST_F(RegisterLinks, RegistersForEveryUserAndUndoesItInTheSystemsFolders) {
  TempFolder machine;
  setenv("DESTDIR", machine.path().c_str(), 1);
  machine.makeFolder("etc/xdg");
  const std::string others = "[Default Applications]\ntext/html=firefox-esr.desktop\nx-scheme-handler/qorbo=other.desktop;\n"
                             "\n[Added Associations]\nimage/png=viewer.desktop;\n";
  machine.write("etc/xdg/mimeapps.list", others);
  const std::string viewer = recorder("bin");
  std::string said;
  ASSERT_EQ(run({"--system", viewer}, said), 0) << said;
  EXPECT_NE(said.find("qorbo: links now open " + viewer), std::string::npos) << said;
  // The test's folder is closed to other users, who could not start the viewer there.
  EXPECT_NE(said.find("other users cannot run " + viewer + " (" + programs.path() + " is closed"), std::string::npos)
      << said;
  chmod(programs.path().c_str(), 0755);
  const std::string desktop = machine.read("usr/share/applications/xlumo.desktop");
  EXPECT_NE(desktop.find("\nExec=" + viewer + " %u\n"), std::string::npos) << desktop;
  EXPECT_EQ(machine.read("etc/xdg/mimeapps.list"),
            "[Default Applications]\ntext/html=firefox-esr.desktop\nx-scheme-handler/qorbo=xlumo.desktop;\n"
            "\n[Added Associations]\nimage/png=viewer.desktop;\n");
  EXPECT_NE(machine.read("usr/share/applications/mimeinfo.cache").find("x-scheme-handler/qorbo=xlumo.desktop"),
            std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat((machine / "etc/xdg/mimeapps.list").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_FALSE(std::filesystem::exists(home / ".local"));
  EXPECT_FALSE(std::filesystem::exists(home / ".config"));
  ASSERT_EQ(run({"--system", viewer}, said), 0);
  EXPECT_EQ(said, "");

  // A user of that machine with no choice of their own.
  setenv("XDG_DATA_DIRS", (machine / "usr/share").c_str(), 1);
  setenv("XDG_CONFIG_DIRS", (machine / "etc/xdg").c_str(), 1);
  std::string found;
  EXPECT_EQ(RunProgram({"xdg-mime", "query", "default", "x-scheme-handler/qorbo"}, &found, true), 0);
  EXPECT_EQ(found, "xlumo.desktop\n");
  const std::string link = "qorbo:TEXT:https://portal.example/list?id=7";
  setenv("DISPLAY", ":107", 1);
  EXPECT_EQ(RunProgram({"xdg-open", link}, &found, true), 0) << found;
  EXPECT_EQ(home.read("args"), link + "\n");

  // Undone, the other defaults kept; a list without a section gets one.
  ASSERT_EQ(run({"--system", "--remove"}, said), 0);
  EXPECT_NE(said.find("no longer"), std::string::npos) << said;
  EXPECT_FALSE(std::filesystem::exists(machine / "usr/share/applications/xlumo.desktop"));
  EXPECT_EQ(machine.read("etc/xdg/mimeapps.list"),
            "[Default Applications]\ntext/html=firefox-esr.desktop\n\n[Added Associations]\nimage/png=viewer.desktop;\n");
  ASSERT_EQ(run({"--system", "--remove"}, said), 0);
  EXPECT_EQ(said, "");
  machine.write("etc/xdg/mimeapps.list", "[Added Associations]\nimage/png=viewer.desktop;\n");
  ASSERT_EQ(run({"--system", viewer}, said), 0) << said;
  EXPECT_EQ(machine.read("etc/xdg/mimeapps.list"),
            "[Added Associations]\nimage/png=viewer.desktop;\n[Default Applications]\nx-scheme-handler/qorbo=xlumo.desktop;\n");
}

TEST_F(RegisterLinks, KeepsToTheFoldersOfTheXdgVariables) {
  TempFolder data, config;
  setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  std::string said;
  ASSERT_EQ(run({recorder("bin")}, said), 0) << said;
  EXPECT_TRUE(std::filesystem::exists(data / "applications/xlumo.desktop"));
  EXPECT_NE(config.read("mimeapps.list").find("x-scheme-handler/qorbo=xlumo.desktop"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(home / ".local"));
  EXPECT_FALSE(std::filesystem::exists(home / ".config"));
}

// A path with a blank and characters that the desktop-entry rules reserve: quoted and
// escaped twice (for the quotes, then as a string); one that no desktop file can name
// is refused.
TEST_F(RegisterLinks, QuotesAPathThatNeedsItAndRefusesOneThatCannotBeNamed) {
  const std::string viewer = recorder("a b\"$`\\c");
  std::string said;
  ASSERT_EQ(run({viewer}, said), 0) << said;
  const std::string quoted = programs.path() + "/a b\\\\\"\\\\$\\\\`\\\\\\\\c/xlumo";
  EXPECT_NE(desktopFile().find("\nExec=\"" + quoted + "\" %u\n"), std::string::npos) << desktopFile();
  expectValidDesktopFile();
  EXPECT_EQ(run({recorder("100%")}, said), 1);
  EXPECT_NE(said.find("cannot name"), std::string::npos) << said;
  EXPECT_EQ(run({programs / "missing/xlumo"}, said), 1);
  EXPECT_NE(said.find("no viewer at"), std::string::npos) << said;
}

}  // namespace
