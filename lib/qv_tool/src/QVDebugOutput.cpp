/*
 * Keeps one process-wide sink behind a mutex that both functions hold, so a sink is never replaced
 * during a call.
 */
#include "QVDebugOutput.h"

#include <mutex>
#include <utility>

namespace {

std::mutex& sinkMutex() {
  static std::mutex mutex;
  return mutex;
}

// Never destroyed: singletons write here while the process exits.
QVDebugOutput::Sink& currentSink() {
  static auto* sink = new QVDebugOutput::Sink;
  return *sink;
}

}  // namespace

QVDebugOutput::Sink QVDebugOutput::setSink(Sink sink) {
  const std::lock_guard<std::mutex> lock(sinkMutex());
  std::swap(currentSink(), sink);
  return sink;
}

void QVDebugOutput::write(const std::string& text) {
  const std::lock_guard<std::mutex> lock(sinkMutex());
  // Calling an empty std::function would throw, hence the test.
  if (currentSink()) currentSink()(text);
}
