#pragma once
// The download base folder is shared by every instance of one user that has the same
// home: starts with other runtime folders (over ssh, from cron, a second login) or on
// other workstations hold instance locks of their own. Each instance therefore holds a
// shared lock (flock) on the file DownloadBaseLockName in the base folder from before
// it makes its first file there until it ends. The start-up sweep deletes the program's
// temporary files only while it holds that lock alone: then no other instance uses the
// folder, and every such file is a leftover of an instance that ended without its
// close. With another instance at work the sweep waits for a later start.
//
// The files the instances share there, dirs.txt and the queue of commands kept over a
// close, are only read, changed and written whole under an exclusive lock, so no
// instance drops what another wrote meanwhile. Each download folder has a lock file in
// the base folder: an instance that shows the folder holds it shared, one that
// downloads into it or deletes it exclusively. So no instance deletes a folder that
// another one shows or downloads into, and none shows a folder while another one still
// downloads into it. Every lock goes with the process that holds it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr char DownloadBaseLockName[] = ".xlumo-lock";
// The record of the download folders, oldest first, one path a line.
constexpr char DirsFileName[] = "dirs.txt";
// The commands that a running instance had taken when it closed, carried out by the
// next start: command texts, each line of a list that came with a link below it.
constexpr char QueueFileName[] = "queue.txt";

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
// (in the base folder the fresh files, the part files, the lock files, and the file
// writer's files of these, of dirs.txt and of the queue; in the download folders of
// its dirs.txt and their thumb folders every name of QVTempNames), each only when it is
// a regular file of the user, never through a link. Then holds the lock. True when it
// swept.
bool SweepDownloadBase(const std::string& Folder);

// Reads the lines of the shared file Name of the existing base folder (none when it is
// missing), lets Change change them, and, when it returns true, writes them back whole,
// private to the user (a file left without lines is deleted), all under the exclusive
// lock of the shared files. Change must not process messages: other instances wait
// meanwhile. False when the lock is not taken, when the file is no regular file, is
// larger than MaxBytes or cannot be read (Change is not called then), or when it cannot
// be written.
bool UpdateBaseFile(const std::string& Base, const std::string& Name,
                    const std::function<bool(std::vector<std::string>& Lines)>& Change,
                    uint64_t MaxBytes = UINT64_MAX);

// At the close of an instance: the lock file of the shared files goes, unless another
// instance uses them at the moment.
void LeaveDownloadBase(const std::string& Base);

// Folder is a download folder as TNEWDATAFORM::EligibleDownloadFolder gives it (the
// canonical path of a folder right below the base folder). Main thread.
// Holds the folder until ReleaseDownloadFolder or the end of the process: shared, to
// show it, or, with Download, exclusively while this instance downloads into it (a new
// folder, or one it finishes); a hold to show it turns into that only when no other
// instance holds the folder, and stays a hold when it cannot; a hold to show it ends
// the download's. True when it is held as asked; false when it is gone or another
// instance downloads into it or deletes it (or, with Download, shows it).
bool HoldDownloadFolder(const std::string& Folder, bool Download = false);
// Takes the folder's exclusive lock, for its deletion, only when no other instance
// holds it and this one does not download into it (with DownloadEnded: the download of
// this instance into it has ended); a hold of this instance to show it turns into it,
// and stays a hold when it cannot.
bool ClaimDownloadFolder(const std::string& Folder, bool DownloadEnded = false);
// Gives up this instance's lock of the folder; the lock file goes with it unless
// another instance holds the folder too.
void ReleaseDownloadFolder(const std::string& Folder);
// The same for every folder that this instance holds (the close).
void ReleaseDownloadFolders();
