#pragma once
// The process entry: one instance per user, the hand-over of a second start, the
// updater, and the forms and message loop of the viewer.
#include <string>
#include <vector>

// Returns the exit code: 0; 10 when another instance holds the lock but its main
// window does not answer; 1 when the start ended for a missing library or monitor.
int WinMain(int argc, char** argv);
// The forms of a start, in their order; the main window first. The start screen runs
// the start-up sequence once the message loop runs.
void CreateApplicationForms();

// Hands each argument, unchanged and in order, to the main window of the running
// instance; each send returns after that window has handled it. 0, or 10 when the
// window cannot be found.
int HandOverToRunningInstance(const std::vector<std::string>& Arguments);

// Whether the folder UPDATE in the program folder holds an entry that is no folder.
bool IsUpdatePending();
// The same for the folder UPDATE in the given folder (with a trailing '/').
bool IsUpdatePendingIn(const std::string& ProgramFolder);
// Whether the updater "vavurov" is an executable file in the program folder (with a
// trailing '/').
bool HasUpdater(const std::string& ProgramFolder);
// Starts the updater "vavurov" of the program folder with the argument, when there is
// one, as its only argument and the program folder as working folder. False when it is
// missing or does not start.
bool StartUpdater(const std::string& ProgramFolder, const std::vector<std::string>& Arguments);
