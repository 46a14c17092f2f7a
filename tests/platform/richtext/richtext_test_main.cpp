/*
 * Runs these tests through RunWithPrivateEnvironment and returns its result.
 */
#include "PrivateTestMain.h"

int main(int argc, char** argv) { return RunWithPrivateEnvironment(argc, argv); }
