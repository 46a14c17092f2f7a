// The library's logger "TestLog": taken from log4cplus's default hierarchy
// at start-up (no configuration, no appender) and released at exit. Nothing
// logs through it.
#include <log4cplus/logger.h>

namespace {
const log4cplus::Logger g_testLog = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("TestLog"));
}

// Linked in by name (see CMakeLists.txt): nothing else refers to this unit.
extern "C" const void* xlumoTestLogAnchor() {
  return &g_testLog;
}
