#include "WinMain.h"

#include "CommandText.h"
#include "CoreFlags.h"
#include "Dicom2.h"
#include "Folders.h"
#include "FormConstructors.h"
#include "PendingForms.h"
#include "QVCommandLine.h"
#include "SingleInstance.h"
#include "SysUtils.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"
#include "WinApi.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr uint32_t kPollMs = 50;

std::string absoluteFolder(const std::string& Folder) {
  if (Folder.empty() || Folder[0] == '/') return Folder;
  return IncludeTrailingPathDelimiter(GetCurrentDir()) + Folder;
}

std::string listed(const std::vector<std::string>& Arguments) {
  std::string text;
  for (const std::string& argument : Arguments) text += "\n" + argument;
  return text;
}

// A second start has no window of its own and waits on none: what it cannot hand over
// is said on stderr, and it ends at once. What it handed over, the running viewer
// answers in its own windows.
void tellStartError(const std::string& Text) { std::fprintf(stderr, "xLumo: %s\n", Text.c_str()); }

// Sends the texts from Next on; Next is left at the first one that the window did not
// take (the instance went away meanwhile, or refused it while it closes).
void sendTexts(HWND Window, const std::vector<std::string>& Texts, size_t& Next) {
  for (; Next < Texts.size(); ++Next) {
    std::vector<char> data(Texts[Next].begin(), Texts[Next].end());
    data.push_back('\0');
    COPYDATASTRUCT record;
    record.dwData = 0;
    record.cbData = static_cast<DWORD>(data.size());
    record.lpData = data.data();
    SetLastError(ERROR_SUCCESS);
    const LRESULT taken = SendMessage(Window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record));
    if (GetLastError() != ERROR_SUCCESS || !taken) return;
  }
}

}  // namespace

THandOver HandOverTexts(const std::vector<std::string>& Arguments) {
  THandOver handOver;
  for (const std::string& argument : Arguments) {
    // A first start reads no argument after an empty one.
    if (argument.empty()) break;
    if (LowerCase(argument.substr(0, 6)) == "qorbo:") {
      const TCommandText link = ParseCommandText(argument);
      // As command texts, whichever form the link came in.
      if (link.Command == "text")
        handOver.Texts.push_back(std::string(CommandPrefix) + "TEXT:" + link.Payload);
      else if (link.Command == "path" && !link.Payload.empty())
        handOver.Texts.push_back(std::string(CommandPrefix) + "PATH:" + absoluteFolder(link.Payload));
      // A link without a folder opens the archive folder, as in a first start.
      else if (link.Command == "run1" || link.Command == "path")
        handOver.Texts.push_back(std::string(CommandPrefix) + "RUN1:" + TStartScreen::GetArchivePath());
      else
        handOver.Refused.push_back(argument);
      continue;
    }
    const std::string key = UpperCase(argument.substr(0, 4));
    const std::string value = argument.size() > 5 ? argument.substr(5) : std::string();
    // A folder that does not exist is the running instance's to report.
    if (key == "PATH" && !value.empty())
      handOver.Texts.push_back(std::string(CommandPrefix) + "PATH:" + absoluteFolder(value));
    else if (key != "DBUG" && key != "VIEW" && key != "CALY")
      handOver.Refused.push_back(argument);
  }
  return handOver;
}

int TakeLockOrHandOver(const std::vector<std::string>& Arguments, uint32_t WaitMs) {
  const THandOver handOver = HandOverTexts(Arguments);
  size_t next = 0;
  const uint32_t started = GetTickCount();
  for (;;) {
    CreateMutex(nullptr, TRUE, "xLumo");
    const DWORD error = GetLastError();
    // The lock was free, or its holder has ended: this is the first instance.
    if (error == ERROR_SUCCESS) return -1;
    if (next == handOver.Texts.size() && error == ERROR_ALREADY_EXISTS) break;
    // The holder's window answers only once its start can take the arguments.
    if (const HWND window = FindWindow("TNEWDATAFORM", "xLumo")) {
      sendTexts(window, handOver.Texts, next);
      if (next == handOver.Texts.size()) break;
    }
    // Without the runtime folder no instance can be reached at all.
    if (error != ERROR_ALREADY_EXISTS || GetTickCount() - started >= WaitMs) {
      const std::vector<std::string> lost(handOver.Texts.begin() + static_cast<std::ptrdiff_t>(next),
                                          handOver.Texts.end());
      tellStartError("Der Aufruf konnte nicht an den laufenden xLumo übergeben werden:\n" + listed(lost));
      return kExitNotHandedOver;
    }
    Sleep(kPollMs);
  }
  if (handOver.Refused.empty()) return 0;
  tellStartError("Dieser Aufruf wird nicht verstanden und nicht übergeben:\n" + listed(handOver.Refused));
  return kExitRefused;
}

bool IsUpdatePending() { return IsUpdatePendingIn(GetExeFolder()); }

bool IsUpdatePendingIn(const std::string& ProgramFolder, std::string* Refused) {
  const std::string folder = IncludeTrailingPathDelimiter(ProgramFolder) + "UPDATE";
  const auto refuse = [&](const std::string& Why) {
    if (Refused) *Refused = Why;
    return false;
  };
  if (Refused) Refused->clear();
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0) return false;
  if (S_ISLNK(info.st_mode)) return refuse(folder + " ist ein Link");
  if (!S_ISDIR(info.st_mode)) return refuse(folder + " ist kein Ordner");
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  DIR* listing = fd < 0 ? nullptr : fdopendir(fd);
  if (!listing) {
    if (fd >= 0) close(fd);
    return refuse(folder + " kann nicht gelesen werden");
  }
  bool files = false;
  std::string other;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat entryInfo {};
    const bool known = fstatat(fd, name.c_str(), &entryInfo, AT_SYMLINK_NOFOLLOW) == 0;
    if (known && S_ISREG(entryInfo.st_mode)) {
      files = true;
    } else if (other.empty()) {
      const char* const kind = !known                        ? " kann nicht gelesen werden"
                               : S_ISLNK(entryInfo.st_mode) ? " ist ein Link"
                               : S_ISDIR(entryInfo.st_mode) ? " ist ein Ordner"
                                                            : " ist keine gewöhnliche Datei";
      other = folder + "/" + name + kind;
    }
  }
  closedir(listing);
  return other.empty() ? files : refuse(other);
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
    // The running instance takes arguments only once its start-up can handle them.
    HoldInstanceLink();
    const int handedOver = TakeLockOrHandOver(arguments);
    if (handedOver >= 0) return handedOver;

    // An update waits in the program folder: the updater takes over, unless it is
    // missing or does not start; then the viewer starts as it is. So it does when
    // UPDATE is not what the online update makes, and says why.
    const std::string programFolder = GetExeFolder();
    std::string refused;
    if (IsUpdatePendingIn(programFolder, &refused)) {
      if (StartUpdater(programFolder, arguments)) return 0;
      refused = "das Programm vavurov fehlt oder startet nicht";
    }
    if (!refused.empty())
      std::fprintf(stderr, "xLumo: Kein Update übergeben: %s. Der Viewer startet ohne Update.\n", refused.c_str());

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
