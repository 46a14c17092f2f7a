#pragma once
// The folders the program works with.
#include <string>

// The program folder: the folder of the executable, with a trailing '/'.
std::string GetExeFolder();
// Makes another folder (with a trailing '/') the program folder; empty gives back the
// executable's. The start-up tests run the viewer on program folders of their own.
void SetExeFolder(const std::string& Folder);
// The system-wide defaults folder, /etc/xlumo (no trailing '/').
std::string GetWindowsFolder();
// The user's settings folder: $XDG_CONFIG_HOME/xlumo, or ~/.config/xlumo when that
// variable is unset or not absolute (no trailing '/'). Home of qorbo.ini, overlay.ini
// and vorlagen.ini.
std::string GetUserFolder();
// The default base folder of portal downloads: $XDG_CACHE_HOME/xlumo/portal, or
// ~/.cache/xlumo/portal.
std::string GetDefaultDownloadFolder();

// The path with every link, "." and ".." resolved; empty when it does not exist.
std::string CanonicalPath(const std::string& Path);

// The "drive" of a path: the mount point that holds its nearest existing folder,
// without a trailing '/' ("/" for the root). Empty for a relative path.
std::string MountPointOf(const std::string& Path);

// True when the name is a regular file that opens for reading; it is closed at once.
// The test of the core whether a file exists and is readable.
bool CanOpenFile(const std::string& FileName);
// Umlauts of the DOS code page 850 in a text that is not valid UTF-8 become the
// Windows letters (0x84 and 0xE4 give 0xE4 "ä", 0xE1 and 0xDF give "ß", ...); the
// result is read as Windows-1252 into UTF-8. Valid UTF-8 stays as it is.
std::string OemToAnsiUmlauts(const std::string& Text);
