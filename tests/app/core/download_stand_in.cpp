// A download library with its entry and nothing behind it, for program folders of the
// start-up tests while the build has none.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t DownloadFileFromURL() { return -1; }
