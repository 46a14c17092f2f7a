#include "QVToolkitLog.h"

#include "QVTrace.h"
#include "StderrCapture.h"

#include <dcmtk/oflog/oflog.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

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
