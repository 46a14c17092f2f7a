/*
 * Moves the viewer's settings between qorbo.ini and the program's global variables, the monitor
 * list and the window preset labels. Three folders take part: the user folder holds the file that
 * is read and written, while the system folder and then the program folder supply defaults.
 * ProvideIniFiles puts first copies into the user folder, LoadSettings reads everything in one
 * pass, and the two save methods each write one section through Open, which creates the file if
 * needed. Loading and saving build their keys with the same helpers, so a changed key name has to
 * change on both sides.
 */
#include "TSettingsFile.h"

#include "Folders.h"
#include "MessageBox.h"
#include "MonitorList.h"
#include "QVFileWriter.h"
#include "QVLanguage.h"
#include "Settings.h"
#include "SysUtils.h"
#include "TIniFile.h"
#include "TWindowPresetLabels.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace {

const char* const ViewerSection = "ViewerSettings";
const char* const PortalSection = "WebPortal";
const char* const MonitorSection = "MonitorSettings";
const char* const PresetSection = "CWSettings";
const char* const SettingsName = "qorbo.ini";

constexpr mode_t PrivateFile = 0600;
// Defaults for presets 1 to 10, indexed by the preset number; entry 0 is only a filler. Both
// tables are read with the same index, so they must stay in step: preset 3 gets width 1500 and
// centre -600.
constexpr int32_t PresetWidths[11] = {0, 350, 350, 1500, 80, 2500, 350, 127, 0, 0, 0};
constexpr int32_t PresetCentres[11] = {0, 40, 40, -600, 40, 480, 90, 255, 0, 0, 0};

// stat follows symbolic links, so a link to a regular file counts as one, while a folder, a device
// or a dangling link does not.
bool isRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Makes the folder and every missing parent with mode 0700.
bool makeFolder(const std::string& folder) {
  if (folder.empty()) return false;
  // The search starts at 1 to skip the root slash. For "/home/u/cfg" the parts are "/home",
  // "/home/u" and, once no slash is left, the whole path; that last round must still run mkdir
  // before the loop ends.
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    // An existing part is the normal case and not an error.
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  // EEXIST is also reported when a plain file has that name, so only this test proves that the
  // result is a folder.
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates target with these bytes unless something of that name exists, so that
// neither a half-written file nor an overwritten one can result. A private file gets
// mode 0600, another one the mode that the umask leaves.
bool createFile(const std::string& target, const std::string& bytes, bool privateFile) {
  QVReplaceOptions options;
  options.durable = true;
  options.noReplace = true;
  options.privateMode = privateFile;
  return QVFileWriter::writeBytes(target, bytes, options);
}

// The mask 07777 drops the file type bits from st_mode, which would otherwise make every
// comparison differ. chmod is called only when the mode really changes, and its failure is
// ignored.
void setMode(const std::string& path, mode_t mode) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) != mode) chmod(path.c_str(), mode);
}

// Adds the one missing bit and keeps the others: 0444 becomes 0644. A file that its owner can
// already write is left alone.
void addOwnerWrite(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
    chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR);
}

// Monitors are numbered from 0 in the file, for example "Monitor0->Left", although MonitorList
// starts at 1.
std::string monitorKey(int n, const char* field) { return "Monitor" + std::to_string(n) + "->" + field; }

// Presets are numbered from 1, for example "CW1Desc".
std::string presetKey(int n, const char* field) { return "CW" + std::to_string(n) + field; }

}  // namespace

TSettingsFile::TSettingsFile() : TSettingsFile(GetUserFolder(), GetWindowsFolder(), GetExeFolder()) {}

TSettingsFile::TSettingsFile(std::string UserFolder, std::string SystemFolder, std::string ProgramFolder)
    : FUserFolder(std::move(UserFolder)),
      FSystemFolder(std::move(SystemFolder)),
      FProgramFolder(std::move(ProgramFolder)) {}

std::string TSettingsFile::FileName() const { return IncludeTrailingPathDelimiter(FUserFolder) + SettingsName; }

// The system folder is asked on every call, so a file placed there later takes effect at the next
// read. The program folder's path is returned without a test that the file exists.
std::string TSettingsFile::DefaultFileName() const {
  const std::string system = IncludeTrailingPathDelimiter(FSystemFolder) + SettingsName;
  return isRegularFile(system) ? system : IncludeTrailingPathDelimiter(FProgramFolder) + SettingsName;
}

// Can run at every start: files that exist keep their contents, and only their modes are adjusted.
// Without a user folder nothing is done.
void TSettingsFile::ProvideIniFiles() const {
  if (!makeFolder(FUserFolder)) return;
  for (const std::string name : {SettingsName, "overlay.ini", "vorlagen.ini"}) {
    const std::string target = IncludeTrailingPathDelimiter(FUserFolder) + name;
    const bool settings = name == SettingsName;
    struct stat st;
    // lstat looks at the name itself, so even a dangling link counts as present and is not
    // replaced.
    if (lstat(target.c_str(), &st) != 0) {
      std::string source = IncludeTrailingPathDelimiter(FSystemFolder) + name;
      if (!isRegularFile(source)) source = IncludeTrailingPathDelimiter(FProgramFolder) + name;
      std::string bytes;
      // qorbo.ini is created even when no source can be read, but overlay.ini and vorlagen.ini are
      // then left out.
      if (QVFileWriter::readBytes(source, bytes) || settings) createFile(target, bytes, settings);
    }
    // Done for old files as well as new ones, so a qorbo.ini with wider permissions is brought
    // back to 0600.
    if (settings) setMode(target, PrivateFile);
    else addOwnerWrite(target);
  }
}

std::unique_ptr<TIniFile> TSettingsFile::Open() const {
  const std::string name = FileName();
  if (!isRegularFile(name)) {
    // The result of createFile is not used: it also refuses when another process has just made the
    // file, and that file is just as good. The test below decides.
    if (makeFolder(FUserFolder)) createFile(name, std::string(), true);
    if (!isRegularFile(name)) throw EFCreateError("Cannot create file \"" + name + "\"");
  }
  return std::make_unique<TIniFile>(name);
}

// Reads one file only, without falling back to the other. On false, Keys is untouched; on true, a
// key missing from the file gives 0.
bool TSettingsFile::ReadViewportKeys(TViewportKeys& Keys, bool FromProgramFolder) const {
  const std::string name = FromProgramFolder ? IncludeTrailingPathDelimiter(FProgramFolder) + SettingsName : FileName();
  if (!isRegularFile(name)) return false;
  const TIniFile ini(name);
  Keys.ScoutViewport = ini.ReadInteger(ViewerSection, "ScoutViewport", 0);
  Keys.ShowScout = ini.ReadInteger(ViewerSection, "ShowScout", 0);
  Keys.Viewport = ini.ReadInteger(ViewerSection, "Viewport", 0);
  Keys.ImgInImg = ini.ReadInteger(ViewerSection, "ImgInImg", 0);
  Keys.Screen = ini.ReadInteger(ViewerSection, "Screen", 0);
  return true;
}

void TSettingsFile::LoadSettings(TWindowPresetLabels* Presets) const {
  TIniFile ini(FileName());
  // Every value from one state of the file, as a block that writes nothing: another
  // viewer may write the file meanwhile.
  ini.BeginUpdate();
  // A key missing from the user's file comes from the default qorbo.ini.
  const auto readOwnOrDefault = [this](const TIniFile& own, const char* section, const char* key) {
    // Presence decides here, not content: a key that stands empty in the user's file stays empty
    // and the default file is not asked.
    return own.ValueExists(section, key) ? own.ReadString(section, key, "")
                                         : TIniFile(DefaultFileName()).ReadString(section, key, "");
  };
  // Every user's copy of the shipped file has empty update lines, so an empty one
  // does not hide the update that the operator sets up in the default file later.
  const auto readSetOrDefault = [this](const TIniFile& own, const char* section, const char* key) {
    const std::string value = own.ReadString(section, key, "");
    return value.empty() ? TIniFile(DefaultFileName()).ReadString(section, key, "") : value;
  };
  // Limits only the upper end: 7 becomes 3, while 3 and less pass unchanged.
  const auto layoutCode = [&ini](const char* key, int32_t fallback) {
    return std::min(ini.ReadInteger(ViewerSection, key, fallback), 3);
  };

  Language = ini.ReadString(ViewerSection, "Language", "English");
  Lut = ini.ReadInteger(ViewerSection, "Lut", 0);
  UseLinearInter = ini.ReadBool(ViewerSection, "UseLinearInter", true);
  SmoothOn = static_cast<float>(ini.ReadFloat(ViewerSection, "SmoothOn", 200.0));
  VPstart = layoutCode("VPstart", 3);
  VPCTMR = layoutCode("VPCTMR", 3);
  VPOTH = layoutCode("VPOTH", 0);
  colAktiveScanline = ini.ReadInteger(ViewerSection, "colAktiveScanline", 0x00FF00);
  colScanline = ini.ReadInteger(ViewerSection, "colScanline", 0x008080);
  colAnnotationMove = ini.ReadInteger(ViewerSection, "colAnnotationMove", 0x00D7FF);
  colAnnotation = ini.ReadInteger(ViewerSection, "colAnnotation", 0x2FFFAD);
  colTmpRahmen = ini.ReadInteger(ViewerSection, "colTmpRahmen", 0x00FFFF);
  // The fallback -1 marks a missing key and is turned into 1 further down; a -1 stored in the file
  // ends the same way.
  SyncType = ini.ReadInteger(ViewerSection, "SyncType", -1);
  SyncCW = ini.ReadBool(ViewerSection, "SyncCW", false);
  SyncZoomMove = ini.ReadBool(ViewerSection, "SyncZoomMove", false);
  ScoutOrientation4 = ini.ReadBool(ViewerSection, "ScoutOrientation4", false);
  ScoutAllLines = ini.ReadBool(ViewerSection, "ScoutAllLines", true);
  ScoutImageInImage = ini.ReadBool(ViewerSection, "ScoutImageInImage", true);
  ScoutHidden = ini.ReadBool(ViewerSection, "ScoutHidden", false);
  ScoutScanlinesAllImages = ini.ReadBool(ViewerSection, "ScoutScanlinesAllImages", false);
  RedrawScoutsAsynchrone = ini.ReadBool(ViewerSection, "RedrawScoutsAsynchrone", true);

  // An empty base folder would put downloads and dirs.txt into the root folder.
  BaseDir = ini.ReadString(PortalSection, "BaseDir", "");
  if (BaseDir.empty()) BaseDir = GetDefaultDownloadFolder();
  MaxDownloads = ini.ReadInteger(PortalSection, "MaxDownloads", 10);
  NeverUseProxy = ini.ReadInteger(PortalSection, "NeverUseProxy", 0);
  UpServer = readSetOrDefault(ini, PortalSection, "UpServer");
  UpAppStart = ini.ReadBool(PortalSection, "UpAppStart", true);
  AutoLoadFromWP = ini.ReadBool(PortalSection, "AutoLoadFromWP", true);
  MaxFileSizeMB = ini.ReadInteger(PortalSection, "MaxFileSizeMB", 4096);
  // No limit at all is no choice: 0 or less stands for the default.
  if (MaxFileSizeMB <= 0) MaxFileSizeMB = 4096;
  MaxListSizeMB = ini.ReadInteger(PortalSection, "MaxListSizeMB", 16);
  if (MaxListSizeMB <= 0) MaxListSizeMB = 16;
  LowSpeedSeconds = ini.ReadInteger(PortalSection, "LowSpeedSeconds", 60);
  if (LowSpeedSeconds <= 0) LowSpeedSeconds = 60;

  ContentKey = readOwnOrDefault(ini, ViewerSection, "EncryptionKey");
  UpdateKey = readSetOrDefault(ini, PortalSection, "UpdateKey");
  EdgeDivisor = ini.ReadInteger(ViewerSection, "EdgeDivisor", 12);
  EdgeMatrixBase = ini.ReadInteger(ViewerSection, "EdgeMatrixBase", 1);
  if (SyncType == -1) SyncType = 1;

  // The old records go first, so that loading again replaces the list instead of leaving monitors
  // that the file no longer names.
  FreeMonitorList();
  // A damaged or edited count cannot run past the list: -2 gives 0, and the highest index used
  // below, n + 1, is at most MaxMonitors.
  const int32_t count = std::clamp(ini.ReadInteger(MonitorSection, "MonitorCount", 0), 0, MaxMonitors);
  for (int n = 0; n < count; ++n) {
    auto record = std::make_unique<TMonitorRecord>();
    record->Left = ini.ReadInteger(MonitorSection, monitorKey(n, "Left"), 0);
    record->Top = ini.ReadInteger(MonitorSection, monitorKey(n, "Top"), 0);
    // The key is spelled "Rigth" in the file, and SaveMonitorSettings writes it the same way. If
    // only one side changed, the right edge would read as 0.
    record->Right = ini.ReadInteger(MonitorSection, monitorKey(n, "Rigth"), 0);
    record->Bottom = ini.ReadInteger(MonitorSection, monitorKey(n, "Bottom"), 0);
    record->Width = ini.ReadInteger(MonitorSection, monitorKey(n, "Width"), 0);
    record->Height = ini.ReadInteger(MonitorSection, monitorKey(n, "Height"), 0);
    record->MonitorID = ini.ReadInteger(MonitorSection, monitorKey(n, "MonitorID"), 0);
    record->Menu = ini.ReadInteger(MonitorSection, monitorKey(n, "Menu"), 0);
    record->Used = ini.ReadBool(MonitorSection, monitorKey(n, "Used"), false);
    MonitorList[n + 1] = std::move(record);
  }
  MonitorCount = count;

  // With a null Presets the settings and monitors are loaded and the labels are skipped.
  if (!Presets) return;
  for (int n = 1; n <= 10; ++n) {
    // Without a stored name, presets 1 to 7 take texts 12 to 18, and presets 8 to 10 share text
    // 19.
    Presets->labCW[n] = ini.ReadString(PresetSection, presetKey(n, "Desc"), LanguageText(n <= 7 ? 11 + n : 19));
    // The "C" key falls back to the width table and the "L" key to the centre table. The numbers
    // are kept as text because they fill labels.
    Presets->labC[n] = IntToStr(ini.ReadInteger(PresetSection, presetKey(n, "C"), PresetWidths[n]));
    Presets->labL[n] = IntToStr(ini.ReadInteger(PresetSection, presetKey(n, "L"), PresetCentres[n]));
  }
  Presets->Label103 = LanguageText(20);
}

// Passes the address of element 1, where the list starts, so that Table[0] below is the first
// monitor.
bool TSettingsFile::SaveMonitorSettings() const { return SaveMonitorSettings(&MonitorList[1], MonitorCount); }

bool TSettingsFile::SaveMonitorSettings(const std::unique_ptr<TMonitorRecord>* Table, int32_t Count) const {
  try {
    const auto ini = Open();
    // Only records that exist are written, so that the count read back matches them.
    int32_t count = 0;
    while (count < std::min(Count, MaxMonitors) && Table[count]) ++count;
    // One write: a viewer that reads meanwhile finds the records before or after it.
    ini->BeginUpdate();
    // Counting stops at the first empty slot: with Count 4 and Table[2] null, 2 is written. Keys
    // of higher monitors from an earlier save are not removed, but LoadSettings reads no further
    // than this count.
    ini->WriteInteger(MonitorSection, "MonitorCount", count);
    for (int n = 0; n < count; ++n) {
      const TMonitorRecord& r = *Table[n];
      ini->WriteInteger(MonitorSection, monitorKey(n, "Left"), r.Left);
      ini->WriteInteger(MonitorSection, monitorKey(n, "Top"), r.Top);
      ini->WriteInteger(MonitorSection, monitorKey(n, "Rigth"), r.Right);
      ini->WriteInteger(MonitorSection, monitorKey(n, "Bottom"), r.Bottom);
      ini->WriteInteger(MonitorSection, monitorKey(n, "Width"), r.Width);
      ini->WriteInteger(MonitorSection, monitorKey(n, "Height"), r.Height);
      ini->WriteInteger(MonitorSection, monitorKey(n, "MonitorID"), r.MonitorID);
      ini->WriteInteger(MonitorSection, monitorKey(n, "Menu"), r.Menu);
      ini->WriteInteger(MonitorSection, monitorKey(n, "Used"), r.Used ? 1 : 0);
    }
    ini->EndUpdate();
    return true;
  } catch (const Exception&) {
    // The user is told here, so a caller needs the result only to decide how to go on.
    MessageBox(nullptr, LanguageText(224), "xLumo - Err", MB_OK);
    return false;
  }
}

// Unlike SaveMonitorSettings this shows no message; the reason goes to Error, which may be null
// and is not touched on success.
bool TSettingsFile::SaveWindowPresets(const TWindowPresetLabels& Presets, std::string* Error) const {
  try {
    const auto ini = Open();
    ini->BeginUpdate();
    for (int n = 1; n <= 10; ++n) {
      ini->WriteString(PresetSection, presetKey(n, "Desc"), Presets.labCW[n]);
      // The labels hold text, so the number is taken out of each before writing; LoadSettings
      // reads these keys back as integers.
      ini->WriteInteger(PresetSection, presetKey(n, "C"), TWindowPresetLabels::LeadingNumber(Presets.labC[n]));
      ini->WriteInteger(PresetSection, presetKey(n, "L"), TWindowPresetLabels::LeadingNumber(Presets.labL[n]));
    }
    ini->EndUpdate();
    return true;
  } catch (const Exception& e) {
    if (Error) *Error = e.what();
    return false;
  }
}
