#pragma once
// The process entry: one instance per user, the hand-over of a second start, the
// updater, and the forms and message loop of the viewer.
#include <cstdint>
#include <string>
#include <vector>

// Returns the exit code: 0; that of TakeLockOrHandOver for a second start; 1 when the
// start ended for a missing library or monitor.
int WinMain(int argc, char** argv);
// The forms of a start, in their order; the main window first. The start screen runs
// the start-up sequence once the message loop runs.
void CreateApplicationForms();

// Exit codes of a start that hands its arguments over to the running instance.
constexpr int kExitNotHandedOver = 10;  // no window of the running instance took them
constexpr int kExitRefused = 2;         // an argument that the running instance cannot read
// How long a second start waits for the running instance's window.
constexpr uint32_t kHandOverWaitMs = 30000;

// The command texts that the running instance reads for the arguments of a second
// start: a link with TEXT or PATH, in whichever form it came, as a command text with
// its payload (a relative folder made absolute, since the instance has a working
// folder of its own), RUN1 with this start's archive folder, a
// PATH switch with a folder as a PATH link (whether the folder exists is the
// instance's to tell). DBUG, VIEW and CALY have nothing to hand over; every other
// argument is refused. As in a first start, nothing after an empty argument is read.
struct THandOver {
  std::vector<std::string> Texts;
  std::vector<std::string> Refused;
};
THandOver HandOverTexts(const std::vector<std::string>& Arguments);

// Takes the instance lock, or hands the arguments over to the holder's main window,
// each in turn, each send returning after the window has handled it. While the holder
// runs without a window for them yet, or refuses them because it closes, tries again
// for up to WaitMs; when the holder ends meanwhile, takes the lock after all. -1 when this process holds the lock (the
// first instance); else the exit code: 0; kExitNotHandedOver when no window took the
// texts, kExitRefused for refused arguments, each after a line on stderr that names
// them (no box: a start from a script or a browser waits on nothing).
int TakeLockOrHandOver(const std::vector<std::string>& Arguments, uint32_t WaitMs = kHandOverWaitMs);

// Whether the folder UPDATE in the program folder holds an update for the updater.
bool IsUpdatePending();
// The same for the folder UPDATE in the given folder (with a trailing '/'): a real
// folder there, not a link, that holds regular files and nothing else, as the online
// update leaves it. Refused, when given, receives why an UPDATE that is there is no
// update (a link, or an entry that is no regular file); empty otherwise.
bool IsUpdatePendingIn(const std::string& ProgramFolder, std::string* Refused = nullptr);
// Whether the updater "vavurov" is an executable file in the program folder (with a
// trailing '/').
bool HasUpdater(const std::string& ProgramFolder);
// Starts the updater "vavurov" of the program folder with the argument, when there is
// one, as its only argument and the program folder as working folder. False when it is
// missing or does not start.
bool StartUpdater(const std::string& ProgramFolder, const std::vector<std::string>& Arguments);
