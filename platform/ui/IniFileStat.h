#pragma once
// How TIniFile reads the state of a file on disk. Internal to platform/ui; tests put
// in one with the coarse time stamps of other file systems.
struct stat;

namespace uidetail {

using FileStatFunction = int (*)(const char* path, struct stat* st);
// Sets the function (nullptr: stat(2)) and returns the one it replaces.
FileStatFunction SetIniFileStat(FileStatFunction Stat);

}  // namespace uidetail
