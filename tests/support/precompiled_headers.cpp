// The program that builds the precompiled headers the test suites share.
int main() { return 0; }
