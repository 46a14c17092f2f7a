#pragma once
#include "QVAppVersion.h"
#include "TQVPath.h"
#include "TQVString.h"
#include <cstdint>

// Operating-system utilities. Primitives of the C-library kind return 0 or -1
// with errno set.
class IQVSystemTool {
public:
  virtual ~IQVSystemTool() {}
  // True for an existing name that is not a folder.
  virtual bool fileExists(const TQVString& name) = 0;
  // Starts a command line without a shell; with wait, returns the exit code
  // (defaultExitCode when there is none), else 0.
  virtual uint32_t runProgram(const TQVString& commandLine, uint32_t defaultExitCode,
                              bool wait) = 0;
  // Enters the tool's one instance semaphore (empty name: made from the current
  // folder and program file); false on every call after the first.
  virtual bool enterInstanceSemaphore(const TQVString& name, int count, bool wait) = 0;
  virtual void sleep(uint32_t milliseconds) = 0;
  virtual int makeDir(const char* name) = 0;
  // Never replaces an existing target.
  virtual int moveFile(const char* oldName, const char* newName) = 0;
  virtual int unlinkFile(const char* name) = 0;
  virtual TQVPath getCurrentDir() = 0;
  virtual TQVString getLocalIPAddress() = 0;
  // folder + base[_n] + "." + extension of a file that does not exist yet;
  // base becomes the chosen name with its extension.
  virtual TQVString makeUniqueFileName(const TQVPath& folder, TQVString& base,
                                       const TQVString& extension) = 0;
  virtual TQVString getUniqueFileName(const TQVPath& folder, const TQVString& base,
                                      const TQVString& extension) = 0;
  virtual uint64_t getFreeDiskSpace(const TQVPath& folder) = 0;
  virtual uint64_t getTotalDiskSpace(const TQVPath& folder) = 0;
  virtual int64_t getFileSize(const TQVString& name) = 0;
  // mode 0: only to a missing target; 1: overwrite; 2: beside an existing target as "_name".
  virtual bool copyFile(const TQVString& source, const TQVString& target, uint8_t mode) = 0;
  virtual bool readTextFile(const TQVString& name, TQVString& text) = 0;
  virtual bool writeTextFile(const TQVString& name, const TQVString& text) = 0;
  virtual TQVString getDateText() = 0;
  virtual TQVString getTimeText() = 0;
  virtual TQVString getLastErrorText() = 0;
  virtual bool deleteFile(const TQVString& name) = 0;
  // The folder and everything below it; refuses "", the root and bare names.
  virtual bool deleteDirectory(const TQVString& name) = 0;
  virtual QVAppVersion getFileVersion(const TQVString& name) = 0;
};
