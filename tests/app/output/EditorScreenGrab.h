#pragma once
// Runs editor_screen_helper for one editor on a 1024 x 768 Xvfb screen, with a user
// folder that holds the given shipped file, and reads back the grab, which is kept
// in tests/screenshots of the build folder for review.
#include "RunProgram.h"
#include "TempFolder.h"

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <string>

inline bool XvfbInstalled() { return RunProgram({"sh", "-c", "command -v xvfb-run >/dev/null"}) == 0; }

// A null image when the helper fails.
inline QImage GrabEditorScreen(const std::string& Editor, const std::string& IniName, const std::string& ShotName) {
  TempFolder folder;
  std::filesystem::create_directories(folder / "xlumo");
  std::filesystem::copy_file(XLUMO_DATA_DIR "/" + IniName, folder / ("xlumo/" + IniName));
  std::filesystem::create_directory(folder / "runtime");
  std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
  setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
  const std::string shots = XLUMO_TEST_BIN_DIR "/screenshots";
  std::filesystem::create_directories(shots);
  const std::string shot = shots + "/" + ShotName;
  std::filesystem::remove(shot);
  const int status = RunProgram({"timeout", "120", "xvfb-run", "-a", "-s", "-screen 0 1024x768x24 -br",
                                 XLUMO_TEST_BIN_DIR "/editor_screen_helper", Editor, shot});
  return status == 0 ? QImage(QString::fromStdString(shot)) : QImage();
}
