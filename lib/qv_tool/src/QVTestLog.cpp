// The library's logger "TestLog": taken from log4cplus's default hierarchy
// at start-up (no configuration, no appender) and released at exit. Nothing
// logs through it.
#include <log4cplus/config.hxx>
#include <log4cplus/logger.h>

namespace {

log4cplus::Logger makeTestLog() {
  log4cplus::Logger logger = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("TestLog"));
  // log4cplus starts a pool of worker threads as it loads. Nothing here logs,
  // and a child forked from a process with that pool hangs in exit(), waiting
  // for workers it does not have; so the pool is stopped at once.
  log4cplus::deinitialize();
  return logger;
}

const log4cplus::Logger g_testLog = makeTestLog();

}  // namespace

// Linked in by name (see CMakeLists.txt): nothing else refers to this unit.
extern "C" const void* xlumoTestLogAnchor() {
  return &g_testLog;
}
