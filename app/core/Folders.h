#pragma once
// The folders the program works with.
#include <string>

// The program folder: the folder of the executable, with a trailing '/'.
std::string GetExeFolder();
// The system-wide defaults folder, /etc/xlumo (no trailing '/').
std::string GetWindowsFolder();
// The user's settings folder: $XDG_CONFIG_HOME/xlumo, or ~/.config/xlumo when that
// variable is unset or not absolute (no trailing '/'). Home of qorbo.ini, overlay.ini
// and vorlagen.ini.
std::string GetUserFolder();
// The default base folder of portal downloads: $XDG_CACHE_HOME/xlumo/portal, or
// ~/.cache/xlumo/portal.
std::string GetDefaultDownloadFolder();
