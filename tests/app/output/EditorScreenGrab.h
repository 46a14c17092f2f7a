#pragma once
// Runs a screen helper (the editors', the print dialog's) on a 1024 x 768 Xvfb screen
// with a user folder of its own, and reads back the grab, which is kept in
// tests/screenshots of the build folder for review.
#include "RunProgram.h"
#include "TempFolder.h"

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Runs a screen helper of the tests folder with its arguments and the path of the
// grab (its last argument) on a 1024 x 768 Xvfb screen, with the user folder and the
// runtime folder in Folder; the grab, or a null image when the helper fails.
inline QImage GrabHelperScreen(const TempFolder& Folder, const std::string& Helper, std::vector<std::string> Args,
                               const std::string& ShotName) {
  std::filesystem::create_directories(Folder / "xlumo");
  std::filesystem::create_directory(Folder / "runtime");
  std::filesystem::permissions(Folder / "runtime", std::filesystem::perms::owner_all);
  setenv("XDG_CONFIG_HOME", Folder.path().c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (Folder / "runtime").c_str(), 1);
  const std::string shots = XLUMO_TEST_BIN_DIR "/screenshots";
  std::filesystem::create_directories(shots);
  const std::string shot = shots + "/" + ShotName;
  std::filesystem::remove(shot);
  std::vector<std::string> command = {"timeout", "120", XLUMO_XVFB_SESSION, "-screen 0 1024x768x24 -br",
                                      XLUMO_TEST_BIN_DIR "/" + Helper};
  command.insert(command.end(), Args.begin(), Args.end());
  command.push_back(shot);
  return RunProgram(command) == 0 ? QImage(QString::fromStdString(shot)) : QImage();
}

// The editor's helper with the shipped file in the user folder.
inline QImage GrabEditorScreen(const std::string& Editor, const std::string& IniName, const std::string& ShotName) {
  TempFolder folder;
  std::filesystem::create_directories(folder / "xlumo");
  std::filesystem::copy_file(XLUMO_DATA_DIR "/" + IniName, folder / ("xlumo/" + IniName));
  return GrabHelperScreen(folder, "editor_screen_helper", {Editor}, ShotName);
}
