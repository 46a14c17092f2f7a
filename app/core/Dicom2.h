#pragma once
// The start screen: a small splash window that sets up what every later step needs,
// fades in and then runs the start-up sequence: settings, the outside libraries, the
// tool windows, the monitor setup, the windows of each monitor, the lookup tables and
// the command line with the first scan or portal download. It hides itself when the
// sequence ends. Here too: the command-line grammar, the hand-over of saved portal
// folders, and the windows of each monitor.
#include "TForm.h"

#include <cstdint>
#include <string>
#include <vector>

class TLabel;
class TMemo;
class TTimer;
class Tw3DLabel;
class TwColorBtn;
class TwNWBlendPaint;

class TStartScreen : public TForm {
public:
  explicit TStartScreen(TComponent* AOwner);

  void FormActivate(TObject* Sender);
  void StartTimerTimer(TObject* Sender);
  void ExitButtonClick(TObject* Sender);
  void CPUTimerTimer(TObject*) {}
  // Centres the window on the primary screen (each half rounded towards zero).
  void CentreOnScreen();

  // The start-up sequence.
  void RunStartup();
  // Evaluates the command line and starts the first scan or portal download.
  void ParseCommandLine();
  // Posts one PATH command per saved portal folder; false when there is none.
  bool HandOverPaths();
  // The folder ARCHIVE at the mount point that holds the program folder.
  static std::string GetArchivePath();

  // The settings file and the store, as the sequence runs them.
  void ProvideIniFiles();
  void LoadSettings();
  void SaveMonitorSettings();
  void ClearStore();
  // Allocates the store and wires it to the rendering library, the index rows and
  // the main window.
  void AllocStore();

  // The monitors: removes records not in use (and records that meet no screen of
  // this desktop), keeping the order and numbering them anew.
  void RemoveUnusedMonitors();
  // The host window, toolbar, browser panel and viewports of each monitor, and its
  // hidden report, portal and 3D windows.
  void CreateLayout();

  // The arguments of the command line, argv without the program; the tests set them.
  std::vector<std::string> Arguments;
  // Set when the sequence has ended, however it ended.
  bool Finished = false;

  // The two gradients side by side that fill the window.
  TwNWBlendPaint* wNWBlendPaint1;
  TwNWBlendPaint* wNWBlendPaint2;
  // Hidden: the steps of the sequence are written into it, unseen.
  Tw3DLabel* APP_STATUS;
  TLabel* Version;
  TLabel* MakerName;
  TLabel* MakerLine;
  TLabel* PartnerName;
  TMemo* ElMemo1;
  TwColorBtn* ExitButton;
  TTimer* StartTimer;
  TTimer* CPUTimer;
  TLabel* CPU;

private:
  // Runs the monitor setup window modally and keeps what it saved.
  void RunMonitorSetup();
  void SetStatus(const std::string& Text);
  // A message of the sequence ("xLumo - Err"); the start screen steps aside for it.
  void ShowMessage(const std::string& Text, unsigned Icon);
  // Ends a start that cannot go on: the message, a pause, the application ends with
  // status 1.
  void StopStartup(const std::string& Text, unsigned Icon);
  bool FStarted = false;
};

// The program file's version text.
class TVersionInfo {
public:
  TVersionInfo();
  // False when the program has no version text.
  bool GetFileVersion(std::string& Text) const;

private:
  std::string FVersion;
};

extern TStartScreen* StartScreen;
