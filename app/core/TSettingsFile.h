#pragma once
// qorbo.ini in the user's folder: provides it (with overlay.ini and vorlagen.ini),
// reads it into the process-wide settings (Settings.h) and the monitor list, and
// writes the monitor records and window presets back. The user's qorbo.ini may hold
// the content key, so it is made and kept with mode 0600.
#include <cstdint>
#include <memory>
#include <string>

class TIniFile;
struct TMonitorRecord;
struct TWindowPresetLabels;

// The ViewerSettings keys that only a viewport built without a placement reads;
// nothing else uses them.
struct TViewportKeys {
  int32_t ScoutViewport = 0;
  int32_t ShowScout = 0;
  int32_t Viewport = 0;
  int32_t ImgInImg = 0;
  int32_t Screen = 0;
};

class TSettingsFile {
public:
  // The folders of this installation (GetUserFolder, GetWindowsFolder, GetExeFolder).
  TSettingsFile();
  // The user's folder; the system-wide and the program folder, in which the default
  // files are looked for in this order.
  TSettingsFile(std::string UserFolder, std::string SystemFolder, std::string ProgramFolder);

  // The user's qorbo.ini.
  std::string FileName() const;

  // Makes the user folder (0700) and copies each of qorbo.ini, overlay.ini and
  // vorlagen.ini that it lacks from the system-wide folder, else from the program
  // folder, never over an existing file. Without a source, qorbo.ini starts empty.
  // Then qorbo.ini gets mode 0600 and the other two owner write permission.
  void ProvideIniFiles() const;

  // Reads every setting (defaults for what is missing or not a number), the monitor
  // records into MonitorList and MonitorCount, and, when Presets is given, the ten
  // window presets into its captions. A content key missing from the user's file is
  // taken from the default qorbo.ini; so are UpServer and UpdateKey when missing or
  // empty there.
  void LoadSettings(TWindowPresetLabels* Presets) const;

  // Reads the viewport keys from the user's qorbo.ini, or with FromProgramFolder
  // from the copy in the program folder; false (Keys unchanged) when that file
  // does not exist.
  bool ReadViewportKeys(TViewportKeys& Keys, bool FromProgramFolder) const;

  // Writes MonitorCount and the records of MonitorList. When the file cannot be
  // written it shows language text 224 and returns false.
  bool SaveMonitorSettings() const;
  // The same for the records Table[0] to Table[Count - 1]. Keys of monitors beyond
  // the count stay as they are.
  bool SaveMonitorSettings(const std::unique_ptr<TMonitorRecord>* Table, int32_t Count) const;

  // Writes the ten window presets from the captions (numbers as their leading
  // number); false, with the reason in Error when given, when the file cannot be
  // written.
  bool SaveWindowPresets(const TWindowPresetLabels& Presets, std::string* Error = nullptr) const;

  // The user's qorbo.ini for writing; folder and file (0600) are made when missing.
  // Throws EFCreateError when they cannot be.
  std::unique_ptr<TIniFile> Open() const;

  // The shipped default qorbo.ini: the system-wide one, else the program folder's.
  std::string DefaultFileName() const;

private:

  std::string FUserFolder;
  std::string FSystemFolder;
  std::string FProgramFolder;
};
