#pragma once
// A seeded random walk through the real viewer: the program on an X server of its own
// under a window manager, a sample medium loading and portal links downloading from a
// local server, and input as a person gives it, drawn from the seed: clicks on the
// toolbar, the browser rows and buttons, the viewports, the download gauge and panel,
// the tool windows and dialogs; keys of the viewport's keyboard map, the wheel, drags
// between viewports, the window manager's close of any window, second starts with a
// folder or a link. The walk fails on a crash, a sanitizer's report, a window that does
// not answer for more than 5 s and an exit that no input asked for; it then prints the
// seed and the last 50 inputs.
//
// One seed draws the same inputs in the same order and at the same pace; inputs aimed
// at a window (a dialog's button, a tool window's close) take the windows shown then.
#include "LocalHttpServer.h"
#include "WalkDisplay.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

struct TWalkOptions {
  int Seconds = 60;
  uint64_t Seed = 0;
  std::string Folder;      // the walk's temporary folder; everything is written inside
  std::string ProgramDir;  // the program folder of the build
  std::string ToolsDir;    // the build's tools (make-sample-medium, grab-screen)
  int ShotEvery = 0;       // a screenshot after every that many inputs; 0: none
};

class TWalk {
public:
  explicit TWalk(TWalkOptions Options);
  ~TWalk();
  TWalk(const TWalk&) = delete;
  TWalk& operator=(const TWalk&) = delete;

  // Runs the walk on the display of $DISPLAY; 0 when it found no fault, else 1.
  int Run();

private:
  using Clock = std::chrono::steady_clock;
  struct TSecondStart {
    pid_t Pid;
    std::string Argument;
    Clock::time_point Started;
  };
  // The numbers one step draws: always the same count, whatever the screen shows.
  struct TDraw {
    uint32_t Kind;
    uint32_t R[8];
    double F(int I) const { return R[I] / 4294967296.0; }
    int In(int I, int Lo, int Hi) const { return Lo + static_cast<int>(R[I] % static_cast<uint32_t>(Hi - Lo + 1)); }
  };

  bool Prepare();
  void WriteSettings();
  bool StartProgram(const std::string& Argument);
  bool AwaitViewer();
  void Step(const TDraw& D);
  void Input(const std::string& Text);
  void Fail(const std::string& Reason);
  bool Check();
  bool Answers();
  void ProgramEnded(int Status);
  void ReapSecondStarts(bool Waiting);
  void SecondStart(const std::string& Argument);
  void EndAsked(const std::string& How);
  void CloseAtTheEnd();
  void Diagnose(bool Hang);
  void Report();
  void Shot(const std::string& Name);

  // What the screen shows.
  std::vector<TWalkWindow> Shown();
  const TWalkWindow* Host(const std::vector<TWalkWindow>& Windows) const;
  std::vector<TWalkWindow> Others(const std::vector<TWalkWindow>& Windows, bool ManagedOnly) const;

  // The inputs.
  void ClickAt(int X, int Y, int Button, int Count, const std::string& What);
  void Drag(int X0, int Y0, int X1, int Y1, int Button, int Steps, const std::string& What);
  void KeyFromMap(const TDraw& D);
  void ClickInWindow(const TDraw& D);
  void DragByTitle(const TDraw& D);
  void CloseWindow(const TDraw& D, bool AltF4);
  void DownloadPanel(const TDraw& D);
  void EndProgram(const TDraw& D);

  std::string Elapsed() const;
  std::string NewOutput(const std::string& File, size_t& Offset);

  TWalkOptions FOptions;
  std::mt19937_64 FRandom;
  TWalkDisplay FDisplay;
  std::unique_ptr<LocalHttpServer> FServer;
  std::vector<std::string> FFolders, FLinks;
  pid_t FProgram = -1;
  std::vector<TSecondStart> FSecondStarts;
  Clock::time_point FStart;
  bool FEndAsked = false;
  std::string FEndHow;
  std::deque<std::string> FLast;
  std::ofstream FLog;
  int FInputs = 0, FRestarts = 0, FSecondStartCount = 0;
  size_t FLogOffset = 0, FSecondLogOffset = 0;
  std::string FFailure;
  bool FHang = false;
  std::vector<std::pair<std::string, long long>> FProgramFiles;  // the build's files and their times
  std::set<std::string> FSeen;                                   // the titles of the windows shown
};
