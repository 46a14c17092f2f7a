// The viewer's executable: the crash reporter first, then its report sections, then
// the table of the viewer's forms, then the program.
#include "ActiveControl.h"
#include "CrashReporter.h"
#include "LocaleInfo.h"
#include "MemoryInfo.h"
#include "SystemInfo.h"
#include "ViewerForms.h"
#include "WinMain.h"

int main(int argc, char** argv) {
  TCrashReporterSettings settings;
  settings.Version = XLUMO_VERSION;
  InstallCrashReporter(settings);
  Systeminfo::initialization();
  Memoryinfo::initialization();
  Localeinfo::initialization();
  Activecontrol::initialization();
  FillFormConstructors();
  const int status = WinMain(argc, argv);
  Activecontrol::Finalization();
  Localeinfo::Finalization();
  Memoryinfo::Finalization();
  Systeminfo::Finalization();
  return status;
}
