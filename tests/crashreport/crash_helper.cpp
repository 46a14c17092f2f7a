// Installs the crash reporter and the report sections, shows a form with a focused edit
// in a panel, then crashes as its argument says: segv, terminate, thread, or
// report-crash (a section that crashes while the report is written).
#include "ActiveControl.h"
#include "CrashReporter.h"
#include "LocaleInfo.h"
#include "MemoryInfo.h"
#include "SystemInfo.h"
#include "TApplication.h"
#include "TEdit.h"
#include "TForm.h"
#include "TPanel.h"
#include "TThread.h"

#include <csignal>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace {

class FailingThread : public TThread {
public:
  FailingThread() : TThread(true) {}

protected:
  void Execute() override { throw std::runtime_error("download list broken"); }
};

}  // namespace

int main(int argc, char** argv) {
  TCrashReporterSettings settings;
  settings.Version = "9.8.7";
  InstallCrashReporter(settings);
  Systeminfo::initialization();
  Memoryinfo::initialization();
  Localeinfo::initialization();
  Activecontrol::initialization();
  Application->Initialize(argc, argv);
  auto* form = new TForm(nullptr);
  form->Name = "ViewerForm";
  form->SetBounds(10, 10, 300, 200);
  auto* panel = new TPanel(form);
  panel->Name = "HostPanel";
  panel->SetParent(form);
  panel->SetBounds(0, 0, 300, 200);
  auto* edit = new TEdit(form);
  edit->Name = "PasswordEdit";
  edit->SetParent(panel);
  edit->SetBounds(10, 10, 100, 20);
  form->NotifyLoaded();
  form->Show();
  edit->SetFocus();
  Application->ProcessMessages();
  const char* how = argc > 1 ? argv[1] : "";
  if (std::strcmp(how, "report-crash") == 0) {
    // The memory section's place goes to a section that crashes.
    Memoryinfo::Finalization();
    RegisterReportSection("memory info", "", [] {
      std::raise(SIGBUS);
      return std::string();
    }, true);
  }
  if (std::strcmp(how, "segv") == 0 || std::strcmp(how, "report-crash") == 0) std::raise(SIGSEGV);
  if (std::strcmp(how, "terminate") == 0) std::terminate();
  if (std::strcmp(how, "thread") == 0) {
    FailingThread t;
    t.Start();
    t.WaitFor();
    return 0;  // the program goes on
  }
  return 2;
}
