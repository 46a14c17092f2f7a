#pragma once
// The names of the program's own temporary files, made here and only here:
//   - the part file of a download, beside its target: ".xlumo-" + six characters + ".part";
//   - the file writer's new file, beside the file it replaces: that name + ".tmp" + 12
//     hex digits;
//   - the fresh files of the download base folder: a prefix of the program + six
//     characters;
//   - the lock files of the download base folder: ".xlumo-lock-" + the name of what
//     they lock (a download folder, dirs.txt).
// Every reader of a folder knows them by these names: the folder scan and the content
// index never take one for a file of a medium, and the start-up sweep deletes those
// that an instance left when it ended without its close.
#include <string>

class QVTempNames {
public:
  // The prefixes of the fresh files: an index file until its list is read, the
  // portal's delList answer, the update notice and a signature being checked.
  static const char* const ListPrefix;
  static const char* const AnswerPrefix;
  static const char* const NoticePrefix;
  static const char* const SignaturePrefix;

  // Each creates a new file exclusively, never through a link, open for writing and
  // closed on exec; the descriptor, or -1 with errno. Path receives its name.
  // The part file of a download into Target (mode 0600).
  static int createPart(const std::string& Target, std::string& Path);
  // The writer's file beside Target, of mode Mode less the umask.
  static int createWriterTemp(const std::string& Target, unsigned Mode, std::string& Path);
  // A fresh file in Folder whose name begins with Prefix (mode 0600).
  static int createFresh(const std::string& Folder, const std::string& Prefix, std::string& Path);
  // The name of the lock file of Of, a bare name beside it.
  static std::string lockName(const std::string& Of);

  // Names without a folder.
  static bool isPartName(const std::string& Name);
  // Written, when given, receives the name of the file that it replaces.
  static bool isWriterTempName(const std::string& Name, std::string* Written = nullptr);
  // One of the four prefixes and six characters.
  static bool isFreshName(const std::string& Name);
  // A lock file's name; Of, when given, receives the name of what it locks.
  static bool isLockName(const std::string& Name, std::string* Of = nullptr);
  // Any of them: never a file of a medium.
  static bool isTempName(const std::string& Name);
};
