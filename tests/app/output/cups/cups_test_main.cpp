// The test main of the printing tests on a real print server: a private home, one cupsd
// for the program, the application on the offscreen platform.
#include "CupsDaemon.h"
#include "PrivateEnvironment.h"
#include "TApplication.h"

int main(int argc, char** argv) {
  TempFolder home;
  UsePrivateEnvironment(home);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new CupsDaemon);
  Application->Initialize(argc, argv);
  return RUN_ALL_TESTS();
}
