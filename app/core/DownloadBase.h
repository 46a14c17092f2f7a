#pragma once
// The download base folder is shared by every instance of one user that has the same
// home: starts with other runtime folders (over ssh, from cron) or on other
// workstations hold instance locks of their own. Each instance therefore holds a
// shared lock (flock) on the file DownloadBaseLockName in the base folder from before
// it makes its first file there until it ends. The start-up sweep deletes the program's
// temporary files only while it holds that lock alone: then no other instance uses the
// folder, and every such file is a leftover of an instance that ended without its
// close. With another instance at work the sweep waits for a later start.
#include <string>
#include <vector>

constexpr char DownloadBaseLockName[] = ".xlumo-lock";

// Holds the lock of the base folder (shared) for the rest of the run; the folder must
// exist. True when it is held. Safe from any thread.
bool HoldDownloadBase(const std::string& Folder);

// A folder below an open one, never through a link; -1 when there is none.
int OpenFolderAt(int At, const std::string& Name);
// The entries of an open folder: everything but folders (links included, never
// followed) into Files, and the sub-folders named "thumb" in any case into Thumbs.
void ListFolderEntries(int Folder, std::vector<std::string>& Files, std::vector<std::string>& Thumbs);

// The start-up sweep of an existing base folder, before this process makes any file
// in it: when no other instance holds the folder's lock, deletes its temporary files
// (in the base folder the fresh files, the part files, and the file writer's files of
// these and of dirs.txt; in the download folders of its dirs.txt and their thumb
// folders every name of QVTempNames), each only when it is a regular file of the user,
// never through a link. Then holds the lock. True when it swept.
bool SweepDownloadBase(const std::string& Folder);
