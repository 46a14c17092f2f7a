#include "QVToolkitLog.h"

#include "QVTrace.h"

#include <dcmtk/oflog/oflog.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// What the process writes to its standard error while the object lives.
class StderrCapture {
public:
  StderrCapture() {
    std::fflush(stderr);
    m_saved = dup(STDERR_FILENO);
    char name[] = "/tmp/xlumo_stderr_XXXXXX";
    m_file = mkstemp(name);
    unlink(name);
    dup2(m_file, STDERR_FILENO);
  }
  ~StderrCapture() { restore(); }
  std::string text() {
    restore();
    std::string out;
    char buffer[256];
    lseek(m_file, 0, SEEK_SET);
    for (ssize_t n; (n = read(m_file, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
    return out;
  }

private:
  void restore() {
    if (m_saved < 0) return;
    std::fflush(stderr);
    dup2(m_saved, STDERR_FILENO);
    close(m_saved);
    m_saved = -1;
  }
  int m_saved = -1;
  int m_file = -1;
};

// The toolkit's warnings used to flood the terminal (one line per element of a
// file of zeros).
TEST(ToolkitLog, GoesIntoTheTraceAndNowhereWhileTheTraceIsOff) {
  // The program starts routed; the test main has set the toolkit's log up anew.
  routeToolkitLogToTrace();
  // The test main keeps the toolkit to fatal messages; the program keeps its default.
  dcmtk::log4cplus::Logger root = dcmtk::log4cplus::Logger::getRoot();
  const dcmtk::log4cplus::LogLevel level = root.getLogLevel();
  root.setLogLevel(dcmtk::log4cplus::WARN_LOG_LEVEL);
  const OFLogger logger = OFLog::getLogger("dcmtk.dcmdata");
  std::ostringstream trace;
  StderrCapture terminal;
  OFLOG_WARN(logger, "while the trace is off");
  g_pDebugStream = &trace;
  OFLOG_WARN(logger, "while the trace is on");
  g_pDebugStream = nullptr;
  root.setLogLevel(level);
  EXPECT_EQ(terminal.text(), "");
  EXPECT_EQ(trace.str().find("off"), std::string::npos);
  EXPECT_EQ(trace.str().rfind("dcmtk.dcmdata: while the trace is on FILE : ", 0), 0u) << trace.str();
  EXPECT_EQ(trace.str().find('\n'), trace.str().size() - 1);
}

}  // namespace
