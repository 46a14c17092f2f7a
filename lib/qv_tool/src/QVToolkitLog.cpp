#include "QVToolkitLog.h"

#include "QVTrace.h"

#include <dcmtk/oflog/appender.h>
#include <dcmtk/oflog/oflog.h>
#include <dcmtk/oflog/spi/logevent.h>

namespace {

class TraceAppender : public dcmtk::log4cplus::Appender {
public:
  ~TraceAppender() override { destructorImpl(); }
  void close() override { closed = true; }

protected:
  void append(const dcmtk::log4cplus::spi::InternalLoggingEvent& event) override {
    QV_TRACE(event.getLoggerName() << ": " << event.getMessage() << " ");
  }
};

const bool g_routed = (routeToolkitLogToTrace(), true);

}  // namespace

void routeToolkitLogToTrace() {
  // The toolkit sets up its console output on first use; that must be over
  // before its appenders are replaced.
  OFLog::getLogger("dcmtk");
  dcmtk::log4cplus::Logger root = dcmtk::log4cplus::Logger::getRoot();
  root.removeAllAppenders();
  root.addAppender(dcmtk::log4cplus::SharedAppenderPtr(new TraceAppender));
}

// Linked in by name (see CMakeLists.txt): nothing else refers to this unit.
extern "C" const void* xlumoToolkitLogAnchor() {
  return &g_routed;
}
