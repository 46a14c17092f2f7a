#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

// Splits a command line into arguments by the rules of the Windows C runtime:
// blanks and tabs separate; double quotes group; 2n backslashes before a quote
// give n backslashes and the quote groups, 2n+1 give n backslashes and a literal
// quote; "" inside quotes is a literal quote; other backslashes stay. The first
// argument (the program) knows no escapes: quotes only group.
std::vector<std::string> splitCommandLine(const std::string& commandLine);

// Starts args[0] with the argument vector args, without a shell: searched in PATH
// when it has no '/'. The child gets our environment and no descriptor above 2; an
// empty workingFolder keeps ours. Returns 0 and sets pid, or the error number.
int spawnProgram(const std::vector<std::string>& args, const std::string& workingFolder,
                 pid_t& pid);

// Waits for a child on a detached thread, so a child nobody waits for is reaped.
void reapInBackground(pid_t pid);
