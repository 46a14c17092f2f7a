#pragma once
#include <functional>
#include <string>

// Stands in for the system debugger output: each text goes to a replaceable
// sink. There is no debugger on Linux, so with no sink set (the default) the
// text is dropped. Thread-safe; the sink runs under a lock and must not write
// debug output itself.
class QVDebugOutput {
public:
  using Sink = std::function<void(const std::string& text)>;

  // Installs a sink (an empty one turns the output off); returns the previous sink.
  static Sink setSink(Sink sink);
  static void write(const std::string& text);
};

// The Windows name that callers use.
inline void OutputDebugString(const char* text) { QVDebugOutput::write(text ? text : ""); }
inline void OutputDebugString(const std::string& text) { QVDebugOutput::write(text); }
