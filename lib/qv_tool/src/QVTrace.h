#pragma once
#include <iosfwd>
#include <sstream>
#include <string>

// The diagnostic trace: one process-wide stream, null (off) unless the
// application sets it. The library never sets it and does not own it.
extern std::ostream* g_pDebugStream;

// Writes "<text>FILE : <sourceFile> LINE: <line>" and a line end to
// g_pDebugStream, then flushes; does nothing while it is null.
void qvTrace(const std::string& text, const char* sourceFile, int line);

// QV_TRACE("reason [" << what << "]"): the text is a stream insertion chain,
// built only while the trace is on.
#define QV_TRACE(text)                                \
  do {                                                \
    if (g_pDebugStream) {                             \
      std::ostringstream qvTraceText_;                \
      qvTraceText_ << text;                           \
      ::qvTrace(qvTraceText_.str(), __FILE__, __LINE__); \
    }                                                 \
  } while (false)
