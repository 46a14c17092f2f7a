// scripts/register-links.sh in a home folder of the test's own: the desktop file, the
// default handler, the desktop database, and a link that the desktop's handler
// (xdg-open, as a browser calls it without a desktop environment) hands to the program.
#include "RunProgram.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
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
  // A machine root of the test's own (DESTDIR) with a viewer installed at Path in it.
  static void stageViewer(const TempFolder& Machine, const std::string& Path) {
    setenv("DESTDIR", Machine.path().c_str(), 1);
    std::filesystem::create_directories(std::filesystem::path(Machine.path() + Path).parent_path());
    Machine.write(Path.substr(1), "#!/bin/sh\n");
    chmod((Machine.path() + Path).c_str(), 0755);
  }
  int run(const std::vector<std::string>& Arguments, std::string& Output) {
    std::vector<std::string> args{"bash", kScript};
    args.insert(args.end(), Arguments.begin(), Arguments.end());
    return RunProgram(args, &Output, true);
  }
  std::string desktopFile() const { return home.read(".local/share/applications/xlumo.desktop"); }
  // The files and links below the folder (and the folders, with Folders), as paths
  // relative to it, sorted.
  static std::vector<std::string> filesBelow(const std::string& Folder, bool Folders = false) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Folder))
      if (Folders || !entry.is_directory() || entry.is_symlink())
        files.push_back(std::filesystem::relative(entry.path(), Folder).string());
    std::sort(files.begin(), files.end());
    return files;
  }
  static unsigned modeOf(const std::string& Path) {
    struct stat st {};
    return lstat(Path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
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
  // The desktop file names the viewer through the link, which leads to it.
  void expectNamedThroughTheLink(const std::string& Viewer) const {
    const std::string link = home / ".local/share/xlumo/xlumo";
    EXPECT_NE(desktopFile().find("\nExec=" + link + " %u\n"), std::string::npos) << desktopFile();
    EXPECT_EQ(std::filesystem::is_symlink(link) ? std::filesystem::read_symlink(link).string() : "", Viewer);
    expectValidDesktopFile();
  }
  // xdg-open (as a browser calls it without a desktop environment) and gio each start
  // the registered viewer with the link as it came.
  void expectStartedByXdgOpenAndGio(const std::string& Link) {
    setenv("DISPLAY", ":107", 1);
    std::string opened;
    std::filesystem::remove(home / "args");
    EXPECT_EQ(RunProgram({"xdg-open", Link}, &opened, true), 0) << opened;
    EXPECT_EQ(home.read("args"), Link + "\n");
    if (!ProgramInstalled("gio")) return;
    std::filesystem::remove(home / "args");
    EXPECT_EQ(RunProgram({"gio", "open", Link}, &opened, true), 0) << opened;
    // gio does not wait for the program it starts.
    for (int n = 0; n < 100 && home.read("args") != Link + "\n"; ++n) usleep(50000);
    EXPECT_EQ(home.read("args"), Link + "\n");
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

  // Undone: the registration made every file of the fresh home but "args"; none stays.
  ASSERT_EQ(run({"--remove"}, said), 0);
  EXPECT_NE(said.find("no longer"), std::string::npos) << said;
  EXPECT_EQ(filesBelow(home.path()), std::vector<std::string>{"args"});
  ASSERT_EQ(run({"--remove"}, said), 0);
  EXPECT_EQ(said, "");
}

// Fault guarded: the undo dropped the handler that the registration had replaced.
// The earlier default comes back in its place; other defaults stay as they were.
TEST_F(RegisterLinks, TheUndoGivesBackTheHandlerThatTheRegistrationReplaced) {
  const std::string list = "[Default Applications]\nx-scheme-handler/qorbo=other.desktop;\ntext/html=firefox-esr.desktop\n";
  home.makeFolder(".config");
  home.write(".config/mimeapps.list", list);
  std::string said;
  ASSERT_EQ(run({recorder("bin")}, said), 0) << said;
  EXPECT_EQ(home.read(".config/mimeapps.list").find("other.desktop"), std::string::npos);
  ASSERT_EQ(run({"--remove"}, said), 0);
  EXPECT_NE(said.find("other.desktop is their handler again"), std::string::npos) << said;
  EXPECT_EQ(home.read(".config/mimeapps.list"), list);
  EXPECT_EQ(filesBelow(home.path()), std::vector<std::string>{".config/mimeapps.list"});
}

// For every user, in a machine root of the test's own (DESTDIR): the desktop file and the
// default in the system's folders, which a user without any of their own then finds. The
// viewer stands below the root as a package puts it there, and at its installed path.
TEST_F(RegisterLinks, RegistersForEveryUserAndUndoesItInTheSystemsFolders) {
  TempFolder machine;
  setenv("DESTDIR", machine.path().c_str(), 1);
  machine.makeFolder("etc/xdg");
  const std::string others = "[Default Applications]\ntext/html=firefox-esr.desktop\nx-scheme-handler/qorbo=other.desktop;\n"
                             "\n[Added Associations]\nimage/png=viewer.desktop;\n";
  machine.write("etc/xdg/mimeapps.list", others);
  const std::string viewer = recorder("bin");
  machine.makeFolder(programs.path().substr(1) + "/bin");
  std::filesystem::copy_file(viewer, machine.path() + viewer);
  // The package's folder is closed to other users, who could not start the viewer there.
  chmod((machine.path() + programs.path()).c_str(), 0700);
  std::string said;
  ASSERT_EQ(run({"--system", viewer}, said), 0) << said;
  EXPECT_NE(said.find("qorbo: links now open " + viewer), std::string::npos) << said;
  EXPECT_NE(said.find("other users cannot run " + viewer + " (" + programs.path() + " is closed"), std::string::npos)
      << said;
  chmod((machine.path() + programs.path()).c_str(), 0755);
  const std::string desktop = machine.read("usr/share/applications/xlumo.desktop");
  EXPECT_NE(desktop.find("\nExec=" + viewer + " %u\n"), std::string::npos) << desktop;
  EXPECT_EQ(machine.read("etc/xdg/mimeapps.list"),
            "[Default Applications]\ntext/html=firefox-esr.desktop\nx-scheme-handler/qorbo=xlumo.desktop;\n"
            "\n[Added Associations]\nimage/png=viewer.desktop;\n");
  // The package's trigger writes the database once it is installed.
  EXPECT_FALSE(std::filesystem::exists(machine / "usr/share/applications/mimeinfo.cache"));
  EXPECT_EQ(modeOf(machine / "etc/xdg/mimeapps.list"), 0644u);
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

  // Undone: the default that it replaced is back, the other lines as they were.
  ASSERT_EQ(run({"--system", "--remove"}, said), 0);
  EXPECT_NE(said.find("no longer"), std::string::npos) << said;
  EXPECT_FALSE(std::filesystem::exists(machine / "usr/share/applications/xlumo.desktop"));
  EXPECT_EQ(machine.read("etc/xdg/mimeapps.list"), others);
  ASSERT_EQ(run({"--system", "--remove"}, said), 0);
  EXPECT_EQ(said, "");
  // A list without the section gets one, and loses it again with the undo.
  const std::string added = "[Added Associations]\nimage/png=viewer.desktop;\n";
  machine.write("etc/xdg/mimeapps.list", added);
  ASSERT_EQ(run({"--system", viewer}, said), 0) << said;
  EXPECT_EQ(machine.read("etc/xdg/mimeapps.list"),
            added + "[Default Applications]\nx-scheme-handler/qorbo=xlumo.desktop;\n");
  ASSERT_EQ(run({"--system", "--remove"}, said), 0);
  EXPECT_EQ(machine.read("etc/xdg/mimeapps.list"), added + "[Default Applications]\n");
}

// Fault guarded: a package's stage was refused (the viewer looked for without DESTDIR),
// got a database, and under umask 077 its folders and files were closed to other
// users; "--remove --system" undid the user's registration instead. The viewer here
// exists only below the stage; the options stand in both orders.
TEST_F(RegisterLinks, StagesAPackageReadableForEveryoneWhateverTheUmaskAndTheOrderOfTheOptions) {
  TempFolder machine;
  stageViewer(machine, "/opt/xlumo/lib/xlumo/xlumo");
  const mode_t before = umask(077);
  std::string said;
  ASSERT_EQ(run({"/opt/xlumo/lib/xlumo/xlumo", "--system"}, said), 0) << said;
  unsetenv("DESTDIR");
  ASSERT_EQ(run({recorder("bin")}, said), 0) << said;
  umask(before);
  setenv("DESTDIR", machine.path().c_str(), 1);

  EXPECT_NE(machine.read("usr/share/applications/xlumo.desktop").find("\nExec=/opt/xlumo/lib/xlumo/xlumo %u\n"),
            std::string::npos);
  EXPECT_EQ(filesBelow(machine.path()),
            (std::vector<std::string>{"etc/xdg/mimeapps.list", "opt/xlumo/lib/xlumo/xlumo",
                                      "usr/share/applications/xlumo.desktop"}));
  for (const char* folder : {"etc", "etc/xdg", "usr", "usr/share", "usr/share/applications"})
    EXPECT_EQ(modeOf(machine / folder), 0755u) << folder;
  for (const std::string& file : {machine / "etc/xdg/mimeapps.list", machine / "usr/share/applications/xlumo.desktop",
                                  home / ".local/share/applications/xlumo.desktop",
                                  home / ".local/share/applications/mimeinfo.cache", home / ".config/mimeapps.list"})
    EXPECT_EQ(modeOf(file), 0644u) << file;
  EXPECT_EQ(modeOf(home / ".local/share/applications"), 0755u);

  // The other order undoes the package's registration, which made both of its files;
  // the user's stays.
  ASSERT_EQ(run({"--remove", "--system"}, said), 0) << said;
  EXPECT_EQ(filesBelow(machine.path()), std::vector<std::string>{"opt/xlumo/lib/xlumo/xlumo"});
  EXPECT_TRUE(std::filesystem::exists(home / ".local/share/applications/xlumo.desktop"));
  EXPECT_NE(home.read(".config/mimeapps.list").find("qorbo=xlumo.desktop"), std::string::npos);

  // A stage needs the viewer's installed path; a relative one says so.
  EXPECT_EQ(run({"--system", "xlumo"}, said), 1);
  EXPECT_NE(said.find("installed absolute path"), std::string::npos) << said;
  EXPECT_EQ(run({"--system", "/opt/xlumo/missing"}, said), 1);
  EXPECT_NE(said.find("no viewer at " + machine.path() + "/opt/xlumo/missing"), std::string::npos) << said;
  EXPECT_EQ(run({"--remove", "/opt/xlumo/lib/xlumo/xlumo"}, said), 2);
  EXPECT_EQ(run({"--system", "--bogus"}, said), 2);
}

// Fault guarded: the undo of a package's stage left the folders that the registration
// had made. It takes away those that it made and that are empty again; one that was
// there before, or that holds another package's file, stays. The viewer's path has a
// blank, so the link's folders are made too.
TEST_F(RegisterLinks, TheUndoOfAStageTakesAwayTheEmptyFoldersThatItMade) {
  TempFolder machine;
  stageViewer(machine, "/opt/My xLumo/xlumo");
  machine.makeFolder("etc");
  std::string said;
  ASSERT_EQ(run({"--system", "/opt/My xLumo/xlumo"}, said), 0) << said;
  EXPECT_TRUE(std::filesystem::is_symlink(machine / "usr/lib/xlumo/xlumo"));
  machine.write("usr/share/applications/other.desktop", "[Desktop Entry]\n");
  ASSERT_EQ(run({"--system", "--remove"}, said), 0) << said;
  EXPECT_EQ(filesBelow(machine.path(), true),
            (std::vector<std::string>{"etc", "opt", "opt/My xLumo", "opt/My xLumo/xlumo", "usr", "usr/share",
                                      "usr/share/applications", "usr/share/applications/other.desktop"}));
}

// Fault guarded: the new files were first written under fixed names, through a link
// planted there. Each goes to a fresh name of its own beside the target.
TEST_F(RegisterLinks, WritesNothingThroughALinkPlantedBesideItsFiles) {
  TempFolder machine, elsewhere;
  setenv("DESTDIR", machine.path().c_str(), 1);
  machine.makeFolder("usr/share/applications");
  machine.makeFolder("etc/xdg");
  elsewhere.write("victim", "kept\n");
  for (const char* planted : {"usr/share/applications/xlumo.desktop.tmp", "etc/xdg/mimeapps.list.tmp"})
    ASSERT_EQ(symlink((elsewhere / "victim").c_str(), (machine / planted).c_str()), 0);
  const std::string viewer = recorder("bin");
  machine.makeFolder(programs.path().substr(1) + "/bin");
  std::filesystem::copy_file(viewer, machine.path() + viewer);
  std::string said;
  ASSERT_EQ(run({"--system", viewer}, said), 0) << said;
  EXPECT_EQ(elsewhere.read("victim"), "kept\n");
  EXPECT_NE(machine.read("usr/share/applications/xlumo.desktop").find("Exec=" + viewer), std::string::npos);
  EXPECT_NE(machine.read("etc/xdg/mimeapps.list").find("qorbo=xlumo.desktop;"), std::string::npos);
  // Nothing of its own left beside them.
  for (const std::string& file : filesBelow(machine.path()))
    EXPECT_EQ(file.find("/."), std::string::npos) << file;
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

// Fault guarded: a viewer below a folder with a blank got an Exec that xdg-open, as a
// browser calls it, cuts at the blank (exit 4). It is named through a link of a plain
// path, which xdg-open and gio start with the link as it came; a later registration of
// a plain path, and the undo, take the link and its folder away again.
TEST_F(RegisterLinks, AViewerBelowAFolderWithABlankIsStartedByXdgOpenAndGio) {
  const std::string viewer = recorder("My Projects/bin");
  std::string said;
  ASSERT_EQ(run({viewer}, said), 0) << said;
  expectNamedThroughTheLink(viewer);
  ASSERT_EQ(run({viewer}, said), 0);
  EXPECT_EQ(said, "");

  expectStartedByXdgOpenAndGio("qorbo:PATH:/media/My Study/CT");

  ASSERT_EQ(run({recorder("bin")}, said), 0) << said;
  EXPECT_FALSE(std::filesystem::exists(home / ".local/share/xlumo"));
  EXPECT_NE(desktopFile().find("\nExec=" + programs / "bin/xlumo" + " %u\n"), std::string::npos) << desktopFile();
  ASSERT_EQ(run({viewer}, said), 0) << said;
  ASSERT_TRUE(std::filesystem::is_symlink(home / ".local/share/xlumo/xlumo"));
  ASSERT_EQ(run({"--remove"}, said), 0) << said;
  EXPECT_FALSE(std::filesystem::exists(home / ".local/share/xlumo"));
  EXPECT_FALSE(std::filesystem::exists(home / ".local/share/applications/xlumo.desktop"));

  // A file of the user's own at the link's place stays; nothing is registered.
  home.makeFolder(".local/share/xlumo");
  home.write(".local/share/xlumo/xlumo", "mine\n");
  EXPECT_EQ(run({viewer}, said), 1);
  EXPECT_NE(said.find("in the way"), std::string::npos) << said;
  EXPECT_EQ(home.read(".local/share/xlumo/xlumo"), "mine\n");
}

// Fault guarded: with the desktop file deleted by hand (it keeps what the registration
// made), a new registration refused the link that the earlier one had made. A link to
// this viewer is its own; a link to another program stays in the way.
TEST_F(RegisterLinks, TakesBackItsOwnLinkAfterTheDesktopFileWasDeletedByHand) {
  const std::string viewer = recorder("My Projects/bin");
  const std::string link = home / ".local/share/xlumo/xlumo";
  std::string said;
  ASSERT_EQ(run({viewer}, said), 0) << said;
  std::filesystem::remove(home / ".local/share/applications/xlumo.desktop");
  ASSERT_EQ(run({viewer}, said), 0) << said;
  EXPECT_NE(said.find("links now open"), std::string::npos) << said;
  expectNamedThroughTheLink(viewer);
  ASSERT_EQ(run({"--remove"}, said), 0) << said;
  EXPECT_FALSE(std::filesystem::is_symlink(link));

  ASSERT_EQ(symlink((programs / "other").c_str(), link.c_str()), 0);
  EXPECT_EQ(run({viewer}, said), 1);
  EXPECT_NE(said.find("in the way"), std::string::npos) << said;
  EXPECT_EQ(std::filesystem::read_symlink(link).string(), programs / "other");
}

// Fault guarded: a viewer path that is not UTF-8 counted as plain and got an Exec that
// xdg-open and gio refuse, while the registration said it was done; one with a line
// break or a "%" was refused, though the link can name it. Each is named through the
// link.
struct OddPath {
  const char* name;
  const char* folder;
};
void PrintTo(const OddPath& p, std::ostream* os) { *os << p.name; }
class OddViewerPaths : public RegisterLinks, public testing::WithParamInterface<OddPath> {};

TEST_P(OddViewerPaths, AreNamedThroughTheLinkThatXdgOpenAndGioStart) {
  const std::string viewer = recorder(GetParam().folder);
  std::string said;
  ASSERT_EQ(run({viewer}, said), 0) << said;
  expectNamedThroughTheLink(viewer);
  expectStartedByXdgOpenAndGio("qorbo:TEXT:https://portal.example/list?id=9");
}

INSTANTIATE_TEST_SUITE_P(Table, OddViewerPaths,
                         testing::Values(OddPath{"latin1", "R\xf6ntgen"}, OddPath{"line_break", "a\nb"},
                                         OddPath{"percent", "100%"}),
                         [](const auto& i) { return std::string(i.param.name); });

// Fault guarded: a folder in place of the list or of the desktop file got the new file
// moved into it, and the registration said that links now open the viewer. It is
// refused before anything is written.
TEST_F(RegisterLinks, RefusesAFolderInPlaceOfTheListOrTheDesktopFile) {
  const std::string viewer = recorder("bin");
  for (const char* folder : {".config/mimeapps.list", ".local/share/applications/xlumo.desktop"}) {
    TempFolder fresh;
    setenv("HOME", fresh.path().c_str(), 1);
    fresh.makeFolder(folder);
    std::string said;
    EXPECT_EQ(run({viewer}, said), 1) << folder;
    EXPECT_NE(said.find(fresh / folder + " is not a regular file"), std::string::npos) << said;
    EXPECT_EQ(said.find("now open"), std::string::npos) << said;
    EXPECT_EQ(filesBelow(fresh.path()), std::vector<std::string>{}) << folder;
  }
}

// Fault guarded: a user's 0600 list came back 0644, and a list that is a link of the
// user's own (a dotfiles manager's) was refused. The list is written where the link
// leads, with its mode; the undo gives back what was there, and takes away a list that
// the registration made there. The link stays.
TEST_F(RegisterLinks, WritesTheUsersListWhereItsLinkLeadsAndKeepsItsMode) {
  TempFolder dotfiles;
  const std::string list = "[Default Applications]\ntext/html=firefox-esr.desktop\n";
  const std::string viewer = recorder("bin");
  const std::string place = home / ".config/mimeapps.list";
  home.makeFolder(".config");
  struct {
    const char* name;
    bool linked, there;
  } cases[] = {{"file", false, true}, {"relative link", true, true}, {"link to no file yet", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = c.linked ? dotfiles / "mimeapps.list" : place;
    std::filesystem::remove(place);
    std::filesystem::remove(target);
    if (c.there) {
      std::ofstream(target) << list;
      chmod(target.c_str(), 0600);
    }
    if (c.linked) std::filesystem::create_symlink(std::filesystem::relative(target, home / ".config"), place);

    std::string said;
    ASSERT_EQ(run({viewer}, said), 0) << said;
    std::ifstream written(target);
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(written), {}).find("x-scheme-handler/qorbo=xlumo.desktop;"),
              std::string::npos);
    EXPECT_EQ(modeOf(target), c.there ? 0600u : 0644u);
    EXPECT_EQ(std::filesystem::is_symlink(place), c.linked);
    ASSERT_EQ(run({"--remove"}, said), 0) << said;
    EXPECT_EQ(std::filesystem::is_symlink(place), c.linked);
    std::ifstream given(target);
    EXPECT_EQ(given.is_open(), c.there);
    if (c.there) {
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(given), {}), list);
      EXPECT_EQ(modeOf(target), 0600u);
    }
  }
}

// Where even the link's folder needs quotes, Exec names it quoted and escaped twice (for
// the quotes, then as a string), as the desktop-entry rules say. A link whose own path
// no desktop file can name is refused before anything is written (it once was the
// viewer's path that was refused, and an Exec with the link's "%" was written).
TEST_F(RegisterLinks, QuotesAPathThatNeedsItAndRefusesOneThatCannotBeNamed) {
  TempFolder data;
  data.makeFolder("a b\"$`\\c");
  setenv("XDG_DATA_HOME", (data / "a b\"$`\\c").c_str(), 1);
  const std::string viewer = recorder("x y");
  std::string said;
  ASSERT_EQ(run({viewer}, said), 0) << said;
  EXPECT_NE(said.find("xdg-open cannot start"), std::string::npos) << said;
  const std::string quoted = data.path() + "/a b\\\\\"\\\\$\\\\`\\\\\\\\c/xlumo/xlumo";
  const std::string desktop = data.read("a b\"$`\\c/applications/xlumo.desktop");
  EXPECT_NE(desktop.find("\nExec=\"" + quoted + "\" %u\n"), std::string::npos) << desktop;
  if (ProgramInstalled("desktop-file-validate")) {
    std::string problems;
    EXPECT_EQ(RunProgram({"desktop-file-validate", data / "a b\"$`\\c/applications/xlumo.desktop"}, &problems, true), 0)
        << problems;
  }
  for (const char* folder : {"50%", "R\xf6ntgen"}) {
    data.makeFolder(folder);
    setenv("XDG_DATA_HOME", (data / folder).c_str(), 1);
    EXPECT_EQ(run({viewer}, said), 1) << folder;
    EXPECT_NE(said.find("cannot name " + data / folder + "/xlumo/xlumo"), std::string::npos) << said;
    EXPECT_TRUE(std::filesystem::is_empty(data / folder)) << folder;
  }
  EXPECT_EQ(run({programs / "missing/xlumo"}, said), 1);
  EXPECT_NE(said.find("no viewer at"), std::string::npos) << said;
}

// Fault guarded: xdg-mime wrote the user's list through a link planted at
// mimeapps.list.new, overwriting the file it named, and the undo kept the damage. The
// list is written beside itself under a fresh name, for the user and for the system;
// for the system a link in place of the list itself is refused, and nothing is read or
// written through it. The undo gives back what was there.
struct Planted {
  const char* name;
  bool system;
  const char* at;  // relative to the folder of the list
};
void PrintTo(const Planted& p, std::ostream* os) { *os << p.name; }
class PlantedLinks : public RegisterLinks, public testing::WithParamInterface<Planted> {};

TEST_P(PlantedLinks, AreNotFollowedAndTheUndoGivesBackWhatWasThere) {
  const Planted& c = GetParam();
  TempFolder machine, elsewhere;
  const std::string victimText = "[Default Applications]\nx-scheme-handler/qorbo=victim.desktop;\n";
  elsewhere.write("victim", victimText);
  std::string folder = home / ".config";
  std::vector<std::string> args;
  std::string viewer = recorder("bin");
  if (c.system) {
    setenv("DESTDIR", machine.path().c_str(), 1);
    machine.makeFolder(programs.path().substr(1) + "/bin");
    std::filesystem::copy_file(viewer, machine.path() + viewer);
    folder = machine / "etc/xdg";
    args.push_back("--system");
  }
  std::filesystem::create_directories(folder);
  const std::string planted = folder + "/" + c.at;
  ASSERT_EQ(symlink((elsewhere / "victim").c_str(), planted.c_str()), 0);
  const bool atTheList = std::string(c.at) == "mimeapps.list";

  std::vector<std::string> registering = args;
  registering.push_back(viewer);
  std::string said;
  EXPECT_EQ(run(registering, said), atTheList ? 1 : 0) << said;
  EXPECT_EQ(elsewhere.read("victim"), victimText);
  EXPECT_TRUE(std::filesystem::is_symlink(planted));
  if (atTheList) {
    EXPECT_NE(said.find("symbolic link"), std::string::npos) << said;
  } else {
    std::ifstream list(folder + "/mimeapps.list");
    const std::string text((std::istreambuf_iterator<char>(list)), {});
    EXPECT_NE(text.find("x-scheme-handler/qorbo=xlumo.desktop;"), std::string::npos) << text;
  }

  args.push_back("--remove");
  EXPECT_EQ(run(args, said), atTheList ? 1 : 0) << said;
  EXPECT_EQ(elsewhere.read("victim"), victimText);
  EXPECT_TRUE(std::filesystem::is_symlink(planted));
  if (!atTheList) {
    EXPECT_FALSE(std::filesystem::exists(folder + "/mimeapps.list")) << "the list it made stayed";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PlantedLinks,
                         testing::Values(Planted{"user_new", false, "mimeapps.list.new"},
                                         Planted{"system_new", true, "mimeapps.list.new"},
                                         Planted{"system_list", true, "mimeapps.list"}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
