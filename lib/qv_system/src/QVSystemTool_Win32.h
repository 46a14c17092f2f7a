/*
 * Declares the concrete IQVSystemTool, which puts file, folder, disk, program and time calls
 * behind one interface. The object is the sole owner of its instance semaphore and cannot be
 * copied. GetLongevity supplies the type's lifetime rank to code that looks it up by pointer type.
 */
#pragma once
#include "IQVSystemTool.h"
#include "QVSingleton.h"
#include <memory>

class QVSemaphore_Win32;

// The system tool over POSIX. Reached as QVSingletonHolder<QVSystemTool_Win32>::Instance().
class QVSystemTool_Win32 : public virtual IQVSystemTool {
public:
  QVSystemTool_Win32();
  // Has to be defined where QVSemaphore_Win32 is a complete type, because destroying the
  // unique_ptr member deletes the semaphore. Defaulting it in this header would break files that
  // see only the forward declaration.
  ~QVSystemTool_Win32() override;
  QVSystemTool_Win32(const QVSystemTool_Win32&) = delete;
  QVSystemTool_Win32& operator=(const QVSystemTool_Win32&) = delete;

  bool fileExists(const TQVString& name) override;
  uint32_t runProgram(const TQVString& commandLine, uint32_t defaultExitCode, bool wait) override;
  bool enterInstanceSemaphore(const TQVString& name, int count, bool wait) override;
  void sleep(uint32_t milliseconds) override;
  int makeDir(const char* name) override;
  virtual int makeDir(const TQVString& name);
  // Removes one empty folder.
  virtual int removeDir(const char* name);
  virtual int removeDir(const TQVString& name);
  int moveFile(const char* oldName, const char* newName) override;
  virtual int moveFile(const TQVString& oldName, const TQVString& newName);
  int unlinkFile(const char* name) override;
  virtual int unlinkFile(const TQVString& name);
  TQVString getLocalIPAddress() override;
  // Creates every missing folder of the path; throws QVSystemException on failure.
  virtual void createPath(const TQVPath& path);
  TQVPath getCurrentDir() override;
  bool copyFile(const TQVString& source, const TQVString& target, uint8_t mode) override;
  // Takes base by non-const reference, so the caller's text can change; getUniqueFileName takes it
  // const.
  TQVString makeUniqueFileName(const TQVPath& folder, TQVString& base,
                               const TQVString& extension) override;
  TQVString getUniqueFileName(const TQVPath& folder, const TQVString& base,
                              const TQVString& extension) override;
  uint64_t getFreeDiskSpace(const TQVPath& folder) override;
  uint64_t getTotalDiskSpace(const TQVPath& folder) override;
  int64_t getFileSize(const TQVString& name) override;
  bool readTextFile(const TQVString& name, TQVString& text) override;
  bool writeTextFile(const TQVString& name, const TQVString& text) override;
  TQVString getDateText() override;
  TQVString getTimeText() override;
  bool deleteFile(const TQVString& name) override;
  bool deleteDirectory(const TQVString& name) override;
  TQVString getLastErrorText() override;
  QVAppVersion getFileVersion(const TQVString& name) override;

private:
  std::unique_ptr<QVSemaphore_Win32> m_pInstanceSemaphore;
};

// The overload is chosen by the pointer's type alone; the argument is never read, so a null
// pointer will do.
inline unsigned int GetLongevity(QVSystemTool_Win32*) { return QVLongevity::SystemTool; }
