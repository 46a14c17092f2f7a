// One print server for the whole program.
#include "CupsDaemon.h"
#include "PrivateTestMain.h"

int main(int argc, char** argv) { return RunWithPrivateEnvironment(argc, argv, new CupsDaemon); }
