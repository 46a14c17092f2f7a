#include "QVTrace.h"

#include <mutex>
#include <ostream>

std::ostream* g_pDebugStream = nullptr;

void qvTrace(const std::string& text, const char* sourceFile, int line) {
  // One line at a time, so lines of several threads never mix inside a line.
  static std::mutex mutex;
  const std::lock_guard<std::mutex> lock(mutex);
  if (std::ostream* stream = g_pDebugStream)
    *stream << text << "FILE : " << (sourceFile ? sourceFile : "") << " LINE: " << std::to_string(line)
            << std::endl;
}
