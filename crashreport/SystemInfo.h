#pragma once
// The report section "system settings": the desktop's system parameters as a tree of
// objects whose published properties query the system when they are read.
#include <string>

// Builds the tree, writes its published properties and releases it.
std::string GetSystemSettingsInfo();

namespace Systeminfo {
// Registers the section once (a run-once counter); Finalization removes it.
void initialization();
void Finalization();
}  // namespace Systeminfo
