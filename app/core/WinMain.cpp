#include "WinMain.h"

#include "Dicom2.h"
#include "CoreFlags.h"
#include "Folders.h"
#include "FormConstructors.h"
#include "PendingForms.h"
#include "QVCommandLine.h"
#include "SysUtils.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"
#include "WinApi.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

int HandOverToRunningInstance(const std::vector<std::string>& Arguments) {
  const HWND window = FindWindow("TNEWDATAFORM", "xLumo");
  if (!window) return 10;
  for (const std::string& argument : Arguments) {
    std::vector<char> data(argument.begin(), argument.end());
    data.push_back('\0');
    COPYDATASTRUCT record;
    record.dwData = 0;
    record.cbData = static_cast<DWORD>(data.size());
    record.lpData = data.data();
    SendMessage(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record));
  }
  return 0;
}

bool IsUpdatePending() { return IsUpdatePendingIn(GetExeFolder()); }

bool IsUpdatePendingIn(const std::string& ProgramFolder) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path folder = fs::path(ProgramFolder) / "UPDATE";
  if (!fs::is_directory(folder, error)) return false;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code statError;
    if (!it->is_directory(statError)) return true;
  }
  return false;
}

bool HasUpdater(const std::string& ProgramFolder) {
  const std::string updater = ProgramFolder + "vavurov";
  struct stat info {};
  return stat(updater.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(updater.c_str(), X_OK) == 0;
}

bool StartUpdater(const std::string& ProgramFolder, const std::vector<std::string>& Arguments) {
  if (!HasUpdater(ProgramFolder)) return false;
  const std::string updater = ProgramFolder + "vavurov";
  std::vector<std::string> args{updater};
  if (!Arguments.empty() && !Arguments.front().empty()) args.push_back(Arguments.front());
  pid_t pid = 0;
  return spawnProgram(args, ProgramFolder, pid) == 0;
}

void CreateApplicationForms() {
  Application->CreateForm(NEWDATAFORM);
  Application->CreateForm(StartScreen);
  Application->CreateForm(ColorSet);
  // A viewer form: the core knows it only through the form table.
  d3dPalSelection = CreateTableForm(TFormKind::PaletteSelection, Application);
  Application->CreateForm(EncDiag);
}

int WinMain(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  try {
    CreateMutex(nullptr, TRUE, "xLumo");
    if (GetLastError() != ERROR_SUCCESS) return HandOverToRunningInstance(arguments);

    // An update waits in the program folder: the updater takes over, unless it is
    // missing or does not start; then the viewer starts as it is.
    const std::string programFolder = GetExeFolder();
    if (IsUpdatePendingIn(programFolder) && StartUpdater(programFolder, arguments)) return 0;

    Application->Initialize(argc, argv);
    Application->SetTitle("xLumo");
    CreateApplicationForms();
    Application->Run();
  } catch (const EDisplayUnavailable& e) {
    // Nothing can be shown: one line for the terminal, and no crash.
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  } catch (const Exception& e) {
    Application->ShowException(e);
  }
  return StartupExitStatus;
}
